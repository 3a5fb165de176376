#include "platform/CloneAttributes.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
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
    CloneInfo info;
    {
      DeviceTurn turn(gate(status.device));
      info = extents(fd.get(), name);
    }
    // Every allocated byte that is not mapped as shared belongs to this file
    // alone, copy-on-write blocks XFS keeps unmapped included.
    uint64_t shared = 0;
    for (const SharedExtent& extent : info.sharedExtents) shared += extent.length;
    const uint64_t allocated = status.allocatedBytes();
    info.privateBytes = allocated > shared ? allocated - shared : 0;
    return info;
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

  // Extent maps of one device are read by a few threads at a time: more
  // only wait on each other for the extents' locks (XFS) or back references
  // (btrfs), and the walk's other threads are better spent listing folders.
  static constexpr int kReadersPerDevice = 2;
  struct Gate {
    std::mutex lock;
    std::condition_variable free;
    int active = 0;
  };
  class DeviceTurn {
   public:
    explicit DeviceTurn(Gate& gate) : gate_(gate) {
      std::unique_lock lock(gate_.lock);
      gate_.free.wait(lock, [&] { return gate_.active < kReadersPerDevice; });
      ++gate_.active;
    }
    ~DeviceTurn() {
      {
        std::lock_guard lock(gate_.lock);
        --gate_.active;
      }
      gate_.free.notify_one();
    }
    DeviceTurn(const DeviceTurn&) = delete;
    DeviceTurn& operator=(const DeviceTurn&) = delete;

   private:
    Gate& gate_;
  };
  Gate& gate(uint64_t device) {
    std::lock_guard lock(mutex_);
    std::unique_ptr<Gate>& gate = gates_[device];
    if (!gate) gate = std::make_unique<Gate>();
    return *gate;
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
        // An extent without a known place on the disk cannot be shared.
        constexpr uint32_t unplaced = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_DATA_INLINE |
                                      FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_DATA_TAIL;
        if ((e.fe_flags & FIEMAP_EXTENT_SHARED) && !(e.fe_flags & unplaced) && e.fe_length != 0)
          addShared(info.sharedExtents, SharedExtent{e.fe_physical, e.fe_length});
        start = e.fe_logical + e.fe_length;
        if (e.fe_flags & FIEMAP_EXTENT_LAST) last = true;
      }
      if (last || map->fm_mapped_extents < kBatch) return info;
    }
  }

  // Adjoining pieces of one physical run are kept as one range.
  static void addShared(std::vector<SharedExtent>& list, SharedExtent extent) {
    if (!list.empty() && list.back().physical + list.back().length == extent.physical)
      list.back().length += extent.length;
    else
      list.push_back(extent);
  }

  std::mutex mutex_;
  std::unordered_map<uint64_t, bool> devices_;
  std::unordered_map<uint64_t, std::unique_ptr<Gate>> gates_;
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

bool btrfsMayHoldUnseenReferences(const std::vector<MountEntry>& mounts, const std::string& path) {
  std::optional<MountEntry> holder = mountEntryFor(mounts, path);
  if (!holder) return true;  // cannot tell
  if (holder->fileSystemType != "btrfs") return false;
  if (holder->root != "/") return true;
  for (const MountEntry& entry : mounts) {
    if (entry.fileSystemType != "btrfs") continue;
    const bool same = entry.device == holder->device || (!holder->source.empty() && entry.source == holder->source);
    if (same && entry.root != holder->root) return true;
  }
  return false;
}

bool isBtrfsSubvolumeRoot(int fd, const FileStatus& status) {
  constexpr uint64_t firstFreeObjectId = 256;  // a subvolume's root folder
  if (!status.isDirectory() || status.inode != firstFreeObjectId) return false;
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && static_cast<unsigned long>(fs.f_type) == BTRFS_SUPER_MAGIC;
}

bool DatalessPredicate::isDataless(const FileStatus& status, const std::string& path) {
  Function f = datalessFunction.load(std::memory_order_acquire);
  return f && f(status, path);
}

void DatalessPredicate::setForTesting(Function f) {
  datalessFunction.store(f, std::memory_order_release);
}

}  // namespace bm
