#include "platform/CloneAttributes.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace bm {
namespace {

#ifndef BCACHEFS_SUPER_MAGIC
#define BCACHEFS_SUPER_MAGIC 0xca451a4e
#endif
#ifndef XFS_SUPER_MAGIC
#define XFS_SUPER_MAGIC 0x58465342
#endif

bool sharesExtents(long type) {
  const auto t = static_cast<unsigned long>(type);
  return t == BTRFS_SUPER_MAGIC || t == XFS_SUPER_MAGIC || t == BCACHEFS_SUPER_MAGIC;
}

class LiveCloneAttributeReader final : public CloneAttributeReader {
 public:
  std::optional<CloneInfo> read(int dirfd, const std::string& name, const FileStatus& status) override {
    if (!status.isRegular()) return std::nullopt;
    std::optional<bool> known = knownDevice(status.device);
    if (known == false) return std::nullopt;  // no extra call on file systems that cannot share

    UniqueFd fd = openNoSymlinks(dirfd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd) throw std::system_error(errno, std::generic_category(), "Reading the extents of " + name);
    std::optional<FileStatus> opened = statFd(fd.get());
    // Something else took the name since it was measured.
    if (!opened || opened->device != status.device || opened->inode != status.inode) return std::nullopt;
    if (!known) {
      struct statfs fs;
      if (::fstatfs(fd.get(), &fs) != 0)
        throw std::system_error(errno, std::generic_category(), "Reading the file system of " + name);
      remember(status.device, sharesExtents(fs.f_type));
      if (!sharesExtents(fs.f_type)) return std::nullopt;
    }
    return extents(fd.get(), name);
  }

 private:
  std::optional<bool> knownDevice(uint64_t device) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    if (it == devices_.end()) return std::nullopt;
    return it->second;
  }

  void remember(uint64_t device, bool shares) {
    std::lock_guard lock(mutex_);
    devices_[device] = shares;
  }

  static CloneInfo extents(int fd, const std::string& name) {
    constexpr unsigned kBatch = 64;
    std::vector<unsigned char> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    CloneInfo info;
    uint64_t start = 0;
    while (true) {
      std::fill(buffer.begin(), buffer.end(), 0);
      map->fm_start = start;
      map->fm_length = FIEMAP_MAX_OFFSET - start;
      map->fm_extent_count = kBatch;
      if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
        throw std::system_error(errno, std::generic_category(), "Reading the extents of " + name);
      if (map->fm_mapped_extents == 0) return info;
      bool last = false;
      for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
        const fiemap_extent& e = map->fm_extents[i];
        if (!(e.fe_flags & FIEMAP_EXTENT_SHARED)) info.privateBytes += e.fe_length;
        start = e.fe_logical + e.fe_length;
        if (e.fe_flags & FIEMAP_EXTENT_LAST) last = true;
      }
      if (last || map->fm_mapped_extents < kBatch) return info;
    }
  }

  std::mutex mutex_;
  std::unordered_map<uint64_t, bool> devices_;
};

std::mutex readerMutex;
std::shared_ptr<CloneAttributeReader> installedReader;
std::atomic<CloneAttributeReader*> currentReader{nullptr};  // nullptr: live
// Readers replaced while a caller may still hold a reference stay alive.
std::vector<std::shared_ptr<CloneAttributeReader>> retiredReaders;

std::atomic<DatalessPredicate::Function> datalessFunction{nullptr};

}  // namespace

CloneAttributeReader& CloneAttributeReader::live() {
  static LiveCloneAttributeReader reader;
  return reader;
}

CloneAttributeReader& CloneAttributeReader::current() {
  CloneAttributeReader* reader = currentReader.load(std::memory_order_acquire);
  return reader ? *reader : live();
}

void CloneAttributeReader::setCurrent(std::shared_ptr<CloneAttributeReader> reader) {
  std::lock_guard lock(readerMutex);
  if (installedReader) retiredReaders.push_back(std::move(installedReader));
  installedReader = std::move(reader);
  currentReader.store(installedReader.get(), std::memory_order_release);
}

bool DatalessPredicate::isDataless(const FileStatus& status, const std::string& path) {
  Function f = datalessFunction.load(std::memory_order_acquire);
  return f && f(status, path);
}

void DatalessPredicate::setForTesting(Function f) {
  datalessFunction.store(f, std::memory_order_release);
}

}  // namespace bm
