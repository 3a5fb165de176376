#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace bm {

// What the comparison of duplicates needs of the page cache and the disks
// beside plain reading.

// How the page cache is asked: the kernel's count of a range's cached pages
// where it has one (else mincore over a mapping), or always by mapping.
enum class PageCacheAsk { countWhereKnown, byMapping };

// Whether every page of [offset, offset + length) of the open file is in the
// page cache. Unknown counts as not cached.
bool rangeIsCached(int fd, int64_t offset, int64_t length, PageCacheAsk ask = PageCacheAsk::countWhereKnown);
// Reads exactly `length` bytes at `offset` into `into`; false when a read
// fails or the file ends early.
bool readRegion(int fd, int64_t offset, size_t length, uint8_t* into);
// Asks the kernel to drop the pages of [offset, offset + length), widened to
// whole pages: for ranges this program brought in itself.
void dropRange(int fd, int64_t offset, int64_t length);

// Which 1 MiB chunks of a file lay wholly in the page cache before this
// program read them, so that the chunks it brought in are dropped again after
// their read and what the user had cached stays.
class CachedChunks {
 public:
  static constexpr int64_t kChunk = 1'048'576;

  CachedChunks() = default;
  // Asks the kernel about the whole file, as rangeIsCached does.
  CachedChunks(int fd, int64_t size, PageCacheAsk ask = PageCacheAsk::countWhereKnown);

  bool cached(int64_t chunk) const {
    return chunk >= 0 && chunk < static_cast<int64_t>(cached_.size()) && cached_[chunk];
  }
  // The range was brought in by this program (a sample read earlier).
  void markNotCached(int64_t offset, int64_t length);
  // Drops every chunk from `fromChunk` on that was not cached before.
  void dropFrom(int fd, int64_t fromChunk) const;
  // The same for the chunks in [fromChunk, toChunk).
  void dropBetween(int fd, int64_t fromChunk, int64_t toChunk) const;
  // Every chunk was cached.
  bool allCached() const { return std::find(cached_.begin(), cached_.end(), false) == cached_.end(); }

 private:
  std::vector<bool> cached_;
};

// Keeps reads that must come from a spinning disk one at a time per device.
// A device counts as spinning when the kernel reports its queue rotational
// and the first sample reads that came from it took a spinning disk's time
// (virtual disks report rotational whatever they sit on); until then its
// reads go one at a time too.
class ReadPacing {
 public:
  using RotationalReport = std::function<std::optional<bool>(uint64_t device)>;
  explicit ReadPacing(RotationalReport reported = {});

  // Taken around one read of `device` that the page cache cannot answer: the
  // device's own lock while its reads go one at a time, an empty lock
  // otherwise.
  std::unique_lock<std::mutex> turn(uint64_t device);
  // How long a sample read that came from the disk took.
  void measured(uint64_t device, double seconds);
  // Whether reads of `device` go one at a time (and so in physical order).
  bool oneAtATime(uint64_t device);

  // Sample reads measured before a disk reported rotational is believed,
  // and the median time above which it is. The median, not the mean: on a
  // busy machine a few reads of a solid disk wait behind other programs'
  // reads, while a spinning disk's reads all wait for its heads.
  static constexpr int kMeasuredReads = 8;
  static constexpr double kSpinningReadSeconds = 0.002;

 private:
  enum class State { together, measuring, oneAtATime };
  struct Device {
    std::mutex turn;
    State state = State::together;
    int reads = 0;
    std::array<double, kMeasuredReads> seconds{};
  };
  Device& deviceOf(uint64_t device);

  RotationalReport reported_;
  std::mutex lock_;
  std::unordered_map<uint64_t, std::unique_ptr<Device>> devices_;
};

}  // namespace bm
