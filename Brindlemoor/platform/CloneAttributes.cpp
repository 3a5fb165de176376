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
#include <new>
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

// XFS's geometry as its first ioctl gives it (no header of XFS needed).
struct XfsGeometry {
  uint32_t blocksize, rtextsize, agblocks, agcount, logblocks, sectsize, inodesize, imaxpct;
  uint64_t datablocks, rtblocks, rtextents, logstart;
  unsigned char uuid[16];
  uint32_t sunit, swidth;
  int32_t version;
  uint32_t flags, logsectsize, rtsectsize, dirblocksize;
};
constexpr unsigned long xfsGeometryRequest = _IOR('X', 100, XfsGeometry);
constexpr uint32_t xfsReflinkFeature = 1u << 20;

// Whether files of the file system `fd` lies on can share extents: btrfs
// and bcachefs always can, XFS when it was made with reflink (an XFS made
// without it never shares a block).
bool sharesExtents(int fd, long type) {
  const auto t = static_cast<unsigned long>(type);
  if (t == BTRFS_SUPER_MAGIC || t == BCACHEFS_SUPER_MAGIC) return true;
  if (t != XFS_SUPER_MAGIC) return false;
  XfsGeometry geometry{};
  return ::ioctl(fd, xfsGeometryRequest, &geometry) != 0 || (geometry.flags & xfsReflinkFeature) != 0;
}

class LiveCloneAttributeReader final : public CloneAttributeReader {
 public:
  bool mayShare(int dirfd, const FileStatus& status) override {
    if (!status.isRegular()) return false;
    Device& device = deviceOf(status.device);
    const int shares = device.shares.load(std::memory_order_relaxed);
    if (shares >= 0) return shares == 1;
    // The folder tells for the whole device when it lies on it; a file
    // mounted over another is asked when it is read.
    std::optional<FileStatus> folder = statFd(dirfd);
    struct statfs fs;
    if (!folder || folder->device != status.device || ::fstatfs(dirfd, &fs) != 0) return true;
    const bool canShare = sharesExtents(dirfd, fs.f_type);
    device.shares.store(canShare ? 1 : 0, std::memory_order_relaxed);
    return canShare;
  }

  std::optional<CloneInfo> read(int dirfd, const std::string& name, const FileStatus& status) override {
    if (!status.isRegular()) return std::nullopt;
    Device& device = deviceOf(status.device);
    int shares = device.shares.load(std::memory_order_relaxed);
    if (shares == 0) return std::nullopt;  // no extra call on file systems that cannot share

    UniqueFd fd = openNoSymlinks(dirfd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd) throw std::system_error(errno, std::generic_category(), "Reading the extents of " + name);
    if (shares < 0) {
      // What is learnt here holds for the whole device: only from the file measured.
      if (!holdsMeasuredFile(fd.get(), status)) return std::nullopt;
      struct statfs fs;
      if (::fstatfs(fd.get(), &fs) != 0)
        throw std::system_error(errno, std::generic_category(), "Reading the file system of " + name);
      const bool canShare = sharesExtents(fd.get(), fs.f_type);
      device.shares.store(canShare ? 1 : 0, std::memory_order_relaxed);
      if (!canShare) return std::nullopt;
    }
    CloneInfo info;
    {
      Turn turn(device);
      info = extents(fd.get(), name);
      turn.found(!info.sharedExtents.empty());
    }
    // Shared ranges go to the ledger under this file's identity: make sure
    // the name still holds the file that was measured. (FIEMAP is answered
    // by the file system whatever was opened; without shared ranges the
    // answer is the measured size, whoever holds the name.)
    if (!info.sharedExtents.empty() && !holdsMeasuredFile(fd.get(), status)) return std::nullopt;
    // Every allocated byte that is not mapped as shared belongs to this file
    // alone, copy-on-write blocks XFS keeps unmapped included.
    uint64_t shared = 0;
    for (const SharedExtent& extent : info.sharedExtents) shared += extent.length;
    const uint64_t allocated = status.allocatedBytes();
    info.privateBytes = allocated > shared ? allocated - shared : 0;
    return info;
  }

 private:
  // Whether the opened file is the one measured: something else may have
  // taken the name since.
  static bool holdsMeasuredFile(int fd, const FileStatus& status) {
    std::optional<FileStatus> opened = statFd(fd);
    return opened && opened->device == status.device && opened->inode == status.inode;
  }

  // What is known of one device's file system, and who reads extent maps there.
  struct Device {
    std::atomic<int> shares{-1};  // whether its files can share extents; -1 until known
    // Reads left that wait their turn since one last found shared extents.
    std::atomic<int> gatedReads{0};
    std::mutex lock;
    std::condition_variable free;
    int active = 0;
  };

  Device& deviceOf(uint64_t id) {
    // A walk stays on one device for long stretches: each thread keeps the
    // last one it asked for and takes no lock for it.
    thread_local const LiveCloneAttributeReader* lastReader = nullptr;
    thread_local uint64_t lastId = 0;
    thread_local Device* last = nullptr;
    if (last && lastReader == this && lastId == id) return *last;
    std::lock_guard guard(mutex_);
    std::unique_ptr<Device>& device = devices_[id];
    if (!device) device = std::make_unique<Device>();
    lastReader = this;
    lastId = id;
    last = device.get();
    return *device;
  }

  // FIEMAP of a file whose extents are shared looks the sharing up under
  // locks of the file system (the allocation group's on XFS, the extent
  // tree's on btrfs): many threads at once only queue there, and the walk's
  // threads are better spent listing folders, so such reads take turns, a
  // few at a time. Extents nobody shares need no such lookup: while a
  // device's recent reads find none, every thread reads at once.
  static constexpr int kReadersPerDevice = 2;
  static constexpr int kGatedAfterShared = 64;
  class Turn {
   public:
    explicit Turn(Device& device) : device_(device), gated_(device.gatedReads.load(std::memory_order_relaxed) > 0) {
      if (!gated_) return;
      std::unique_lock lock(device_.lock);
      device_.free.wait(lock, [&] { return device_.active < kReadersPerDevice; });
      ++device_.active;
    }
    ~Turn() {
      if (!gated_) return;
      {
        std::lock_guard lock(device_.lock);
        --device_.active;
      }
      device_.free.notify_one();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // What the read found; a count kept loosely, only the pace depends on it.
    void found(bool shared) {
      std::atomic<int>& left = device_.gatedReads;
      if (shared)
        left.store(kGatedAfterShared, std::memory_order_relaxed);
      else if (int now = left.load(std::memory_order_relaxed); now > 0)
        left.store(now - 1, std::memory_order_relaxed);
    }

   private:
    Device& device_;
    const bool gated_;
  };

  static CloneInfo extents(int fd, const std::string& name) {
    // Most files have a handful of extents: one call with a small buffer.
    constexpr unsigned kBatch = 16;
    alignas(fiemap) unsigned char buffer[sizeof(fiemap) + kBatch * sizeof(fiemap_extent)];
    CloneInfo info;
    uint64_t start = 0;
    while (true) {
      auto* map = new (buffer) fiemap{};
      map->fm_start = start;
      map->fm_length = FIEMAP_MAX_OFFSET - start;
      map->fm_extent_count = kBatch;
      if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
        throw std::system_error(errno, std::generic_category(), "Reading the extents of " + name);
      if (map->fm_mapped_extents == 0) return info;
      bool last = false;
      for (unsigned i = 0; i < map->fm_mapped_extents && i < kBatch; ++i) {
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
  std::unordered_map<uint64_t, std::unique_ptr<Device>> devices_;  // never removed: threads keep pointers
};

}  // namespace

bool CloneAttributeReader::mayShare(int, const FileStatus& status) {
  return status.isRegular();
}

CloneAttributeReader& CloneAttributeReader::live() {
  static LiveCloneAttributeReader reader;
  return reader;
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

}  // namespace bm
