/*
 * Learns which parts of a file are in the page cache, reads regions, gives pages back, and decides
 * whether reads of a device must take turns. Cache questions go to the kernel's counter where
 * allowed and otherwise to a mapping with mincore. CachedChunks keeps the answer for each chunk
 * from before the reading, so that its drops spare what was already cached. ReadPacing hands out
 * turns per device and lets the times given to measured() settle whether they are still needed.
 */
#include "reviews/CandidateReading.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

#include "platform/BlockDevice.h"

namespace bm {
namespace {

int64_t pageSize() {
  static const int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  return page;
}

// [offset, offset + length) widened to whole pages.
std::pair<int64_t, int64_t> wholePages(int64_t offset, int64_t length) {
  // With 4096-byte pages, offset 5000 and length 100 give start 4096 and end 8192, so a span of
  // one page.
  const int64_t page = pageSize();
  const int64_t start = offset / page * page;
  const int64_t end = (offset + length + page - 1) / page * page;
  return {start, end - start};
}

// The kernel's page cache count of a range (cachestat, Linux 6.5): no
// mapping, so workers asking at once do not queue on the address space lock
// the way mmap, mincore and munmap do.
struct CacheCountRange {
  uint64_t offset;
  uint64_t length;
};
// The kernel fills this in, so the order and width of the fields are fixed by the call, even for
// those not read here.
struct CacheCount {
  uint64_t cached;
  uint64_t dirty;
  uint64_t writeback;
  uint64_t evicted;
  uint64_t recentlyEvicted;
};
constexpr long kCacheCountCall = 451;  // one number on x86-64, arm64 and the other current ones
// Shared by all threads and never set back. A thread that sees it late only makes one more failing
// call, so a relaxed read is enough.
std::atomic<bool> cacheCountMissing{false};

enum class Cached { none, some, all };

// How much of the range is cached; nothing when the kernel cannot tell this
// way.
std::optional<Cached> countCached(int fd, int64_t offset, int64_t length) {
  if (cacheCountMissing.load(std::memory_order_relaxed)) return std::nullopt;
  const auto [start, span] = wholePages(offset, length);
  CacheCountRange range{static_cast<uint64_t>(start), static_cast<uint64_t>(span)};
  CacheCount count{};
  if (::syscall(kCacheCountCall, fd, &range, &count, 0) != 0) {
    // Other errors may concern just this file, so they do not turn the call off for the rest.
    if (errno == ENOSYS || errno == EPERM) cacheCountMissing = true;  // old kernel, or a filter refuses it
    return std::nullopt;
  }
  if (count.cached == 0) return Cached::none;
  // A span of 8192 bytes with 4096-byte pages needs a count of 2 for all; a count of 1 is some.
  return count.cached >= static_cast<uint64_t>(span / pageSize()) ? Cached::all : Cached::some;
}

// Maps the range without touching its memory, so that asking does not itself read from the disk. A
// failed mmap or mincore answers false, as if not cached.
bool mappedRangeIsCached(int fd, int64_t offset, int64_t length) {
  const auto [start, span] = wholePages(offset, length);
  void* map = ::mmap(nullptr, static_cast<size_t>(span), PROT_READ, MAP_SHARED, fd, start);
  if (map == MAP_FAILED) return false;
  std::vector<unsigned char> pages(static_cast<size_t>(span / pageSize()));
  bool all = ::mincore(map, static_cast<size_t>(span), pages.data()) == 0;
  // mincore writes one byte per page, and only its lowest bit says whether the page is resident.
  for (size_t i = 0; all && i < pages.size(); ++i) all = pages[i] & 1;
  ::munmap(map, static_cast<size_t>(span));
  return all;
}

}  // namespace

bool rangeIsCached(int fd, int64_t offset, int64_t length, PageCacheAsk ask) {
  // An empty range leaves nothing to read from the disk; mmap would also reject a length of zero.
  if (length <= 0) return true;
  if (ask == PageCacheAsk::countWhereKnown)
    if (std::optional<Cached> cached = countCached(fd, offset, length)) return *cached == Cached::all;
  return mappedRangeIsCached(fd, offset, length);
}

// Succeeds only with all of length read. pread may return less than asked, so the loop goes on
// from done; an end of file before that gives false, with into partly filled.
bool readRegion(int fd, int64_t offset, size_t length, uint8_t* into) {
  size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, into + done, length - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

void dropRange(int fd, int64_t offset, int64_t length) {
  if (length <= 0) return;
  // The kernel passes over pages that lie only partly in the range, so the range is widened to
  // take in its first and last page.
  const auto [start, span] = wholePages(offset, length);
  ::posix_fadvise(fd, start, span, POSIX_FADV_DONTNEED);
}

CachedChunks::CachedChunks(int fd, int64_t size, PageCacheAsk ask) {
  const int64_t page = pageSize();
  // Mapping goes window by window, so a large file never needs its full size in address space or
  // in the mincore table.
  constexpr int64_t kWindow = 256 * kChunk;
  // Rounded up, so a short last chunk has an entry too: a size of two chunks and one byte gives
  // three.
  cached_.assign(static_cast<size_t>((size + kChunk - 1) / kChunk), false);
  if (size <= 0) return;
  // The whole file first: it is most often all cached or not at all.
  if (const std::optional<Cached> whole =
          ask == PageCacheAsk::countWhereKnown ? countCached(fd, 0, size) : std::nullopt) {
    if (*whole != Cached::some) {
      std::fill(cached_.begin(), cached_.end(), *whole == Cached::all);
      return;
    }
    bool counted = true;
    for (int64_t chunk = 0; counted && chunk < static_cast<int64_t>(cached_.size()); ++chunk) {
      const std::optional<Cached> cached = countCached(fd, chunk * kChunk, std::min(kChunk, size - chunk * kChunk));
      // One failed count ends this loop, and the mapping pass below then goes over the file from
      // the start.
      counted = cached.has_value();
      // An empty optional is unequal to Cached::all, so an unknown chunk is marked not cached.
      cached_[static_cast<size_t>(chunk)] = cached == Cached::all;
    }
    if (counted) return;
  }
  std::vector<unsigned char> pages;
  for (int64_t start = 0; start < size; start += kWindow) {
    const auto span = static_cast<size_t>(std::min(kWindow, size - start));
    void* map = ::mmap(nullptr, span, PROT_READ, MAP_SHARED, fd, start);
    if (map == MAP_FAILED) continue;  // unknown counts as not cached
    pages.resize((span + static_cast<size_t>(page) - 1) / static_cast<size_t>(page));
    if (::mincore(map, span, pages.data()) == 0) {
      // Relies on kChunk being a whole multiple of the page size; otherwise pages and chunks would
      // not line up, and a zero here would never advance the loop.
      const int64_t pagesPerChunk = kChunk / page;
      for (int64_t first = 0; first < static_cast<int64_t>(pages.size()); first += pagesPerChunk) {
        const int64_t last = std::min<int64_t>(first + pagesPerChunk, static_cast<int64_t>(pages.size()));
        bool all = true;
        for (int64_t p = first; p < last && all; ++p) all = pages[static_cast<size_t>(p)] & 1;
        // Windows start on chunk borders. In the second window start is 256 * kChunk, so first =
        // pagesPerChunk lands on chunk 257.
        cached_[static_cast<size_t>((start + first * page) / kChunk)] = all;
      }
    }
    ::munmap(map, span);
  }
}

// A chunk touched only in part is marked whole: offset kChunk - 1 with length 2 marks chunks 0 and
// 1. Later drops then include them. Chunks outside the file are ignored.
void CachedChunks::markNotCached(int64_t offset, int64_t length) {
  for (int64_t chunk = offset / kChunk; chunk * kChunk < offset + length; ++chunk)
    if (chunk >= 0 && chunk < static_cast<int64_t>(cached_.size())) cached_[static_cast<size_t>(chunk)] = false;
}

void CachedChunks::dropFrom(int fd, int64_t fromChunk) const {
  dropBetween(fd, fromChunk, static_cast<int64_t>(cached_.size()));
}

// Gives back the chunks marked not cached from fromChunk up to, but without, toChunk. Neighbours
// are joined into one call: with chunks 0 and 3 cached and 1 and 2 not, a single call covers 1 and
// 2.
void CachedChunks::dropBetween(int fd, int64_t fromChunk, int64_t toChunk) const {
  const int64_t count = std::min(static_cast<int64_t>(cached_.size()), toChunk);
  for (int64_t chunk = std::max<int64_t>(fromChunk, 0); chunk < count;) {
    if (cached_[static_cast<size_t>(chunk)]) {
      ++chunk;
      continue;
    }
    int64_t end = chunk + 1;
    while (end < count && !cached_[static_cast<size_t>(end)]) ++end;
    ::posix_fadvise(fd, chunk * kChunk, (end - chunk) * kChunk, POSIX_FADV_DONTNEED);
    chunk = end;
  }
}

ReadPacing::ReadPacing(RotationalReport reported) : reported_(std::move(reported)) {
  // An empty function would throw when called, so the real device query takes its place.
  if (!reported_) reported_ = blockDeviceReportsRotational;
}

// Finds or creates the device's record under lock_. The record sits behind a unique_ptr, so the
// reference stays good after the lock is released, even when devices_ grows.
ReadPacing::Device& ReadPacing::deviceOf(uint64_t device) {
  std::lock_guard guard(lock_);
  std::unique_ptr<Device>& known = devices_[device];
  if (!known) {
    known = std::make_unique<Device>();
    // A device that gives no report is treated like one that reports itself as not rotational.
    if (reported_(device).value_or(false)) known->state = State::measuring;
  }
  return *known;
}

// The caller keeps the returned lock for as long as its read lasts. It is empty when the device
// takes reads together; while measuring, reads still take turns, so they do not slow each other
// and spoil the times.
std::unique_lock<std::mutex> ReadPacing::turn(uint64_t device) {
  Device& known = deviceOf(device);
  {
    std::lock_guard guard(lock_);
    if (known.state == State::together) return {};
  }
  // Not under lock_: the holder of the turn reports its measurement there.
  return std::unique_lock<std::mutex>(known.turn);
}

void ReadPacing::measured(uint64_t device, double seconds) {
  Device& known = deviceOf(device);
  std::lock_guard guard(lock_);
  // Reads that began before the decision may report after it. Leaving here also keeps reads from
  // running past the end of the array.
  if (known.state != State::measuring) return;
  known.seconds[static_cast<size_t>(known.reads)] = seconds;
  if (++known.reads < kMeasuredReads) return;
  std::array<double, kMeasuredReads> sorted = known.seconds;
  std::sort(sorted.begin(), sorted.end());
  // The median keeps a single odd read from deciding. Five reads use index 2 twice; four would
  // average indexes 1 and 2.
  const double median = (sorted[(kMeasuredReads - 1) / 2] + sorted[kMeasuredReads / 2]) / 2;
  known.state = median > kSpinningReadSeconds ? State::oneAtATime : State::together;
}

// Also true while measuring, since turns are handed out until the times are in.
bool ReadPacing::oneAtATime(uint64_t device) {
  Device& known = deviceOf(device);
  std::lock_guard guard(lock_);
  return known.state != State::together;
}

}  // namespace bm
