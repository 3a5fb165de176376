/*
 * Opens candidates as the very files the walk measured, reads them piece by piece into digests,
 * and gives back the page cache that the reads filled. Each read starts at openCandidate, which
 * checks identity; rangesHash checks it once more before it hands out a digest. What the cache
 * holds is asked before reading, because afterwards the pages read here look like those already
 * there. SampleMark bits carry that answer from the sample to openCopies through RunShared::marks,
 * so a file's sample comes before openCopies, and closeCopies comes last.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "fs/DirectoryListing.h"
#include "platform/FileStatus.h"
#include "reviews/DuplicateRun.h"

namespace bm {

// Returns a raw descriptor the caller owns, or a negative value. O_NONBLOCK keeps the open from
// hanging on a FIFO, which isSameFile then rejects as not regular. O_NOFOLLOW covers only the last
// name, so the caller must already hold the right directory in `dirfd`.
int openFileNoFollow(const std::string& name, int dirfd) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dirfd, name.c_str(), kFlags | O_NOATIME);
  // Linux refuses O_NOATIME with EPERM on another user's file. The retry can read it, at the price
  // that its access time may move.
  if (fd < 0 && errno == EPERM) fd = ::openat(dirfd, name.c_str(), kFlags);  // not the owner
  return fd;
}

// Device and inode catch a path that now leads to another file; size and change time catch the
// same file rewritten in place. One nanosecond of difference in the change time is enough to fail.
bool DuplicateComparer::isSameFile(int fd, const ReviewCandidate& candidate) const {
  std::optional<FileStatus> status = statFd(fd);
  if (!status || !status->isRegular()) return false;
  if (dataless.isDataless(*status, candidate.path)) return false;
  return status->device == candidate.device && status->inode == candidate.inode &&
         status->size == candidate.logicalSize && status->changed.seconds == candidate.changedSec &&
         status->changed.nanoseconds == candidate.changedNsec;
}

// Gives an empty descriptor on any failure, so callers need one test only. The identity is checked
// on the open descriptor, not on the path, so a rename after the open cannot swap the file being
// read.
UniqueFd DuplicateComparer::openCandidate(const ReviewCandidate& candidate) const {
  std::optional<OpenedParent> parent = openDirectoryPath(candidate.path);
  if (!parent) return {};
  UniqueFd fd(openFileNoFollow(parent->name, parent->fd.get()));
  if (!fd || !isSameFile(fd.get(), candidate)) return {};
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_NOREUSE);
  return fd;
}

std::optional<Sha256Digest> DuplicateComparer::sampleDigest(const ReviewCandidate& candidate,
                                                            std::span<uint8_t> buffer) const {
  UniqueFd fd = openCandidate(candidate);
  if (!fd) return std::nullopt;
  duplicateRun::SampleMark mark = 0;
  std::optional<Sha256Digest> digest =
      duplicateRun::sampleOfOpen(fd.get(), candidate, options.sampleBytes, buffer, mark, nullptr, clock);
  // Runs while `fd` is still open. No pacing is passed and the mark stays local, so the pages this
  // sample brought in are dropped at once.
  duplicateRun::dropSampled(fd.get(), duplicateRun::clampedSize(candidate.logicalSize), options.sampleBytes, mark);
  return digest;
}

DuplicateComparer::FullHash DuplicateComparer::fullHash(const ReviewCandidate& candidate, uint64_t deadline,
                                                        std::span<uint8_t> buffer) const {
  const ByteRange whole{0, duplicateRun::clampedSize(candidate.logicalSize)};
  return rangesHash(candidate, std::span<const ByteRange>(&whole, 1), deadline, buffer);
}

DuplicateComparer::FullHash DuplicateComparer::rangesHash(const ReviewCandidate& candidate,
                                                          std::span<const ByteRange> ranges, uint64_t deadline,
                                                          std::span<uint8_t> buffer) const {
  return rangesHash(candidate, ranges, deadline, buffer, nullptr);
}

// Hashes the ranges in the order given into one digest, so two copies compare only when read with
// the same ranges. With `keptFromDisk`, pages read from the disk stay cached and the caller has to
// drop them; the flag is only ever set to true here, so it must start as false.
DuplicateComparer::FullHash DuplicateComparer::rangesHash(const ReviewCandidate& candidate,
                                                          std::span<const ByteRange> ranges, uint64_t deadline,
                                                          std::span<uint8_t> buffer, bool* keptFromDisk) const {
  UniqueFd fd = openCandidate(candidate);
  if (!fd) return {};
  ContentHash hash;
  const int64_t n = duplicateRun::clampedSize(candidate.logicalSize);
  // Must come before the first read, or every chunk would count as cached and none would be
  // dropped.
  const CachedChunks cached(fd.get(), n);
  constexpr auto chunkBytes = static_cast<int64_t>(duplicateRun::kChunk);
  // The buffer must not be empty: a piece of zero bytes would never move `offset` on.
  const size_t chunkSize = std::min(buffer.size(), duplicateRun::kChunk);
  uint64_t chunk = 1;
  for (const ByteRange& range : ranges) {
    const int64_t end = std::min(n, range.offset + range.length);
    for (int64_t offset = range.offset; offset < end; ++chunk) {
      // The clock is asked on every 64th piece only, counted across all ranges. With pieces of 1
      // MiB, 63 MiB are read before the first check, so a short read finishes even past its
      // deadline.
      if (chunk % 64 == 0 && clock() >= deadline) return {ReadOutcome::outOfTime, {}};
      if (stop.stop_requested()) return {};  // every chunk: a Stop ends the read within milliseconds
      const auto length = static_cast<size_t>(std::min<int64_t>(end - offset, static_cast<int64_t>(chunkSize)));
      const bool read = readRegion(fd.get(), offset, length, buffer.data());
      if (!cached.cached(offset / chunkBytes)) {
        if (keptFromDisk)
          *keptFromDisk = true;
        else
          dropRange(fd.get(), offset, static_cast<int64_t>(length));
      }
      // Tested after the drop, so a read that failed halfway still gives back its pages.
      if (!read) return {};
      hash.update(std::span<const uint8_t>(buffer.data(), length));
      offset += static_cast<int64_t>(length);
    }
  }
  // A file changed during the read may have given a mix of old and new bytes; its digest is thrown
  // away.
  if (!isSameFile(fd.get(), candidate)) return {};
  return {ReadOutcome::digest, hash.finish()};
}

namespace duplicateRun {
namespace {

// Reads `length` bytes at `offset` into the digest through `buffer`.
bool digestRegion(int fd, int64_t offset, int64_t length, Sha256& digest, std::span<uint8_t> buffer) {
  while (length > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(buffer.size())));
    if (!readRegion(fd, offset, want, buffer.data())) return false;
    digest.update(std::span<const uint8_t>(buffer.data(), want));
    offset += static_cast<int64_t>(want);
    length -= static_cast<int64_t>(want);
  }
  return true;
}

}  // namespace

// The regions never overlap, so no byte is sampled twice. With a sample of 5, a size of 10 gives
// the whole file, while 11 gives 0 to 5 and 6 to 11 and leaves out byte 5. A negative sample
// counts as 0.
std::vector<Region> sampleRegions(int64_t size, int64_t sampleBytes) {
  const int64_t s = std::max<int64_t>(sampleBytes, 0);
  if (s >= size / 2 + size % 2) return {Region{0, size}};  // 2 × s ≥ n without overflow
  return {Region{0, s}, Region{size - s, s}};
}

void dropSampled(int fd, int64_t size, int64_t sampleBytes, SampleMark mark) {
  const std::vector<Region> regions = sampleRegions(size, sampleBytes);
  for (size_t i = 0; i < regions.size(); ++i)
    if (mark & (1u << i)) dropRange(fd, regions[i].offset, regions[i].length);
}

// Offsets are signed, so a size above INT64_MAX is lowered to it rather than turning negative in
// the cast.
int64_t clampedSize(uint64_t size) {
  return static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
}

std::optional<Sha256Digest> sampleOfOpen(int fd, const ReviewCandidate& candidate, int64_t sampleBytes,
                                         std::span<uint8_t> buffer, SampleMark& mark, ReadPacing* pacing,
                                         const UptimeClock& clock) {
  Sha256 digest;
  uint8_t sizeBytes[8];
  // The size goes in first, lowest byte first, whatever the machine's byte order: 258 becomes 2, 1
  // and six zeros. Files of different sizes thus never feed the same bytes.
  for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<uint8_t>(candidate.logicalSize >> (8 * i));
  digest.update(std::span<const uint8_t>(sizeBytes, 8));
  const int64_t n = clampedSize(candidate.logicalSize);
  const std::vector<Region> regions = sampleRegions(n, sampleBytes);
  mark = 0;
  for (size_t i = 0; i < regions.size(); ++i) {
    // Only the sampled range is asked about: mincore of a whole file costs
    // more than the sample.
    const bool cached = rangeIsCached(fd, regions[i].offset, regions[i].length);
    // Bit i stands for region i. There are at most two regions, so bits 0 and 1 leave kMiddleMark,
    // bit 2, free.
    if (!cached) mark = static_cast<SampleMark>(mark | (1u << i));
    std::unique_lock<std::mutex> turn;
    if (!cached && pacing) turn = pacing->turn(candidate.device);
    // Started after the turn was granted, so waiting for another worker does not count as disk
    // time. The turn is held until this region is done.
    const uint64_t started = clock();
    const bool read = digestRegion(fd, regions[i].offset, regions[i].length, digest, buffer);
    if (!cached && pacing && read) pacing->measured(candidate.device, static_cast<double>(clock() - started) / 1e9);
    if (!read) {
      dropSampled(fd, n, sampleBytes, mark);
      return std::nullopt;
    }
  }
  return digest.finish();
}

std::vector<ByteRange> middleOf(int64_t size) {
  constexpr auto chunk = static_cast<int64_t>(kChunk);
  if (size <= 2 * chunk) return {ByteRange{0, size}};
  // Rounded down to a chunk boundary, so the range is exactly one chunk of CachedChunks: 5 MiB has
  // its middle at 2.5 MiB and gives the chunk from 2 to 3 MiB.
  const int64_t start = size / 2 / chunk * chunk;
  return {ByteRange{start, std::min(chunk, size - start)}};
}

int64_t lengthOf(const std::vector<ByteRange>& ranges) {
  int64_t total = 0;
  for (const ByteRange& range : ranges) total += range.length;
  return total;
}

WorkerBuffers::WorkerBuffers(size_t chunk) : chunk_(chunk) {
  // One mapping holds both buffers, and the spans point into it: they end with this object, also
  // when BuffersByWorker replaces it by a larger one. If the mapping fails, the constructor throws
  // and there is nothing to unmap.
  void* made = ::mmap(nullptr, 2 * chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (made == MAP_FAILED) throw std::bad_alloc();
  bytes_ = static_cast<uint8_t*>(made);
  first = std::span<uint8_t>(bytes_, chunk);
  other = std::span<uint8_t>(bytes_ + chunk, chunk);
}

WorkerBuffers::~WorkerBuffers() {
  ::munmap(bytes_, 2 * chunk_);
}

// A copy that no longer opens as the measured file is left out, so the result may be shorter than
// `units` and must be matched by `unit`, not by position. The copies point to units and candidates
// they do not own.
std::vector<OpenCopy> openCopies(const DuplicateComparer& comparer, const RunShared& shared, int64_t size,
                                 std::span<const Unit* const> units, bool opensEachRead) {
  std::vector<OpenCopy> copies;
  copies.reserve(units.size());
  const std::vector<Region> sampled = sampleRegions(size, comparer.options.sampleBytes);
  for (const Unit* unit : units) {
    const ReviewCandidate& candidate = comparer.member(unit->members.front());
    UniqueFd fd = comparer.openCandidate(candidate);
    if (!fd) continue;
    OpenCopy copy{unit, &candidate, std::move(fd), {}};
    copy.chunks = CachedChunks(copy.fd.get(), size);
    // The sample has already read these regions, so the fresh cache query finds them cached. The
    // marks correct that, and closeCopies can drop them.
    const SampleMark mark = shared.marks[unit->members.front()];
    for (size_t i = 0; i < sampled.size(); ++i)
      if (mark & (1u << i)) copy.chunks.markNotCached(sampled[i].offset, sampled[i].length);
    if (mark & kMiddleMark)
      for (const ByteRange& middle : middleOf(size)) copy.chunks.markNotCached(middle.offset, middle.length);
    if (opensEachRead) {
      copy.fd.reset();  // nothing read yet: nothing to drop
      copy.opensEachRead = true;
    }
    copies.push_back(std::move(copy));
  }
  return copies;
}

void closeCopies(const DuplicateComparer& comparer, std::vector<OpenCopy>& copies) {
  for (OpenCopy& copy : copies) {
    // Dropping pages needs a descriptor, so a copy that holds none is opened once more. If it is
    // gone or changed by now, it is skipped.
    if (copy.opensEachRead) copy.fd = comparer.openCandidate(*copy.candidate);
    if (!copy.fd) continue;
    copy.chunks.dropFrom(copy.fd.get(), 0);
    copy.fd.reset();
  }
}

}  // namespace duplicateRun
}  // namespace bm
