#include "reviews/DuplicateComparer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <unordered_map>

#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/DirectoryListing.h"
#include "platform/BlockDevice.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "reviews/CandidateReading.h"
#include "reviews/ExactDuplicates.h"
#include "scan/ReviewTier.h"

namespace bm {
namespace {

constexpr double kInitialRate = 419'430'400.0;  // 400 MiB/s
constexpr double kRateFloor = 33'554'432.0;     // 32 MiB/s
constexpr double kShortestMeasurement = 0.05;   // seconds
constexpr size_t kChunk = 1'048'576;

struct SizedUnits {
  uint64_t size = 0;
  std::vector<DuplicateComparer::Unit> units;
};

std::string hexText(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

double secondsLeft(uint64_t deadline, uint64_t now) {
  return deadline > now ? static_cast<double>(deadline - now) / 1e9 : 0.0;
}

// The bytes only this copy holds, where the file system shares extents and
// the file is still the one measured; nothing otherwise.
std::optional<uint64_t> privateBytesOf(const DuplicateFile& file, CloneAttributeReader& clones) {
  std::optional<OpenedParent> parent = openDirectoryPath(file.path);
  if (!parent) return std::nullopt;
  std::optional<FileStatus> status = statAt(parent->fd.get(), parent->name);
  if (!status || !status->isRegular() || status->device != file.device || status->inode != file.inode)
    return std::nullopt;
  try {
    std::optional<CloneInfo> clone = clones.read(parent->fd.get(), parent->name, *status);
    if (clone) return clone->privateBytes;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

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

struct Region {
  int64_t offset = 0;
  int64_t length = 0;
};

// The head and tail a sample reads, or the whole file when it is at most
// twice the sample.
std::vector<Region> sampleRegions(int64_t size, int64_t sampleBytes) {
  const int64_t s = std::max<int64_t>(sampleBytes, 0);
  if (s >= size / 2 + size % 2) return {Region{0, size}};  // 2 × s ≥ n without overflow
  return {Region{0, s}, Region{size - s, s}};
}

// Which sample regions of one file came from the disk rather than the page
// cache (one bit per region), and whether the middle a group of very many
// reads first did (kMiddleMark): their pages stay until the full read has
// been through them, and are dropped then, or as soon as the file leaves the
// comparison.
using SampleMark = uint8_t;
constexpr SampleMark kMiddleMark = 1u << 2;

void dropSampled(int fd, int64_t size, int64_t sampleBytes, SampleMark mark) {
  const std::vector<Region> regions = sampleRegions(size, sampleBytes);
  for (size_t i = 0; i < regions.size(); ++i)
    if (mark & (1u << i)) dropRange(fd, regions[i].offset, regions[i].length);
}

int64_t clampedSize(uint64_t size) {
  return static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
}

}  // namespace

int openFileNoFollow(const std::string& name, int dirfd) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dirfd, name.c_str(), kFlags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::openat(dirfd, name.c_str(), kFlags);  // not the owner
  return fd;
}

bool DuplicateComparer::isSameFile(int fd, const ReviewCandidate& candidate) const {
  std::optional<FileStatus> status = statFd(fd);
  if (!status || !status->isRegular()) return false;
  if (dataless.isDataless(*status, candidate.path)) return false;
  return status->device == candidate.device && status->inode == candidate.inode &&
         status->size == candidate.logicalSize && status->changed.seconds == candidate.changedSec &&
         status->changed.nanoseconds == candidate.changedNsec;
}

UniqueFd DuplicateComparer::openCandidate(const ReviewCandidate& candidate) const {
  std::optional<OpenedParent> parent = openDirectoryPath(candidate.path);
  if (!parent) return {};
  UniqueFd fd(openFileNoFollow(parent->name, parent->fd.get()));
  if (!fd || !isSameFile(fd.get(), candidate)) return {};
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_NOREUSE);
  return fd;
}

namespace {

// The sample digest of an open candidate. `mark` learns which regions came
// from the disk; `pacing` (when given) keeps reads of a spinning disk one at
// a time and learns how long they took.
std::optional<Sha256Digest> sampleOfOpen(int fd, const ReviewCandidate& candidate, int64_t sampleBytes,
                                         std::span<uint8_t> buffer, SampleMark& mark, ReadPacing* pacing,
                                         const UptimeClock& clock) {
  Sha256 digest;
  uint8_t sizeBytes[8];
  for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<uint8_t>(candidate.logicalSize >> (8 * i));
  digest.update(std::span<const uint8_t>(sizeBytes, 8));
  const int64_t n = clampedSize(candidate.logicalSize);
  const std::vector<Region> regions = sampleRegions(n, sampleBytes);
  mark = 0;
  for (size_t i = 0; i < regions.size(); ++i) {
    // Only the sampled range is asked about: mincore of a whole file costs
    // more than the sample.
    const bool cached = rangeIsCached(fd, regions[i].offset, regions[i].length);
    if (!cached) mark = static_cast<SampleMark>(mark | (1u << i));
    std::unique_lock<std::mutex> turn;
    if (!cached && pacing) turn = pacing->turn(candidate.device);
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

}  // namespace

std::optional<Sha256Digest> DuplicateComparer::sampleDigest(const ReviewCandidate& candidate,
                                                            std::span<uint8_t> buffer) const {
  UniqueFd fd = openCandidate(candidate);
  if (!fd) return std::nullopt;
  SampleMark mark = 0;
  std::optional<Sha256Digest> digest =
      sampleOfOpen(fd.get(), candidate, options.sampleBytes, buffer, mark, nullptr, clock);
  dropSampled(fd.get(), clampedSize(candidate.logicalSize), options.sampleBytes, mark);
  return digest;
}

DuplicateComparer::FullHash DuplicateComparer::fullHash(const ReviewCandidate& candidate, uint64_t deadline,
                                                        std::span<uint8_t> buffer) const {
  const ByteRange whole{0, clampedSize(candidate.logicalSize)};
  return rangesHash(candidate, std::span<const ByteRange>(&whole, 1), deadline, buffer);
}

DuplicateComparer::FullHash DuplicateComparer::rangesHash(const ReviewCandidate& candidate,
                                                          std::span<const ByteRange> ranges, uint64_t deadline,
                                                          std::span<uint8_t> buffer) const {
  return rangesHash(candidate, ranges, deadline, buffer, nullptr);
}

DuplicateComparer::FullHash DuplicateComparer::rangesHash(const ReviewCandidate& candidate,
                                                          std::span<const ByteRange> ranges, uint64_t deadline,
                                                          std::span<uint8_t> buffer, bool* keptFromDisk) const {
  UniqueFd fd = openCandidate(candidate);
  if (!fd) return {};
  ContentHash hash;
  const int64_t n = clampedSize(candidate.logicalSize);
  const CachedChunks cached(fd.get(), n);
  constexpr auto chunkBytes = static_cast<int64_t>(kChunk);
  const size_t chunkSize = std::min(buffer.size(), kChunk);
  uint64_t chunk = 1;
  for (const ByteRange& range : ranges) {
    const int64_t end = std::min(n, range.offset + range.length);
    for (int64_t offset = range.offset; offset < end; ++chunk) {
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
      if (!read) return {};
      hash.update(std::span<const uint8_t>(buffer.data(), length));
      offset += static_cast<int64_t>(length);
    }
  }
  if (!isSameFile(fd.get(), candidate)) return {};
  return {ReadOutcome::digest, hash.finish()};
}

DuplicateComparer::Units DuplicateComparer::makeUnits(std::span<const uint32_t> indices) const {
  struct InodeGroup {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::vector<uint32_t> members;
  };
  struct FamilyKey {
    bool clone = false;
    uint64_t device = 0;
    uint64_t value = 0;  // clone identifier, or inode
    bool operator==(const FamilyKey&) const = default;
  };
  struct KeyHash {
    size_t operator()(const FamilyKey& k) const {
      return std::hash<uint64_t>{}(k.device * 1000003u ^ k.value) ^ (k.clone ? 0x9e3779b9u : 0u);
    }
  };

  std::vector<InodeGroup> inodes;
  std::unordered_map<FamilyKey, size_t, KeyHash> inodeIndex;
  for (uint32_t index : indices) {
    const ReviewCandidate& c = member(index);
    auto [it, added] = inodeIndex.try_emplace(FamilyKey{false, c.device, c.inode}, inodes.size());
    if (added) inodes.push_back(InodeGroup{c.device, c.inode, {}});
    inodes[it->second].members.push_back(index);
  }

  struct Family {
    std::vector<uint32_t> members;
    int64_t distinctInodes = 0;
  };
  std::vector<Family> families;
  std::unordered_map<FamilyKey, size_t, KeyHash> familyIndex;
  for (InodeGroup& group : inodes) {
    FamilyKey key{false, group.device, group.inode};
    for (uint32_t index : group.members) {
      if (member(index).cloneID) {
        key = FamilyKey{true, member(group.members.front()).device, *member(index).cloneID};
        break;
      }
    }
    auto [it, added] = familyIndex.try_emplace(key, families.size());
    if (added) families.emplace_back();
    Family& family = families[it->second];
    family.members.insert(family.members.end(), group.members.begin(), group.members.end());
    ++family.distinctInodes;
  }

  Units made;
  for (Family& family : families) {
    std::sort(family.members.begin(), family.members.end(), [&](uint32_t a, uint32_t b) {
      const ReviewCandidate& x = member(a);
      const ReviewCandidate& y = member(b);
      if (x.born != y.born) return x.born < y.born;
      if (x.path.size() != y.path.size()) return x.path.size() < y.path.size();
      return x.path < y.path;
    });
    const auto n = static_cast<int64_t>(family.members.size());
    made.cloneCopies += family.distinctInodes - 1;
    made.extraHardLinks += n - family.distinctInodes;
    made.units.push_back(Unit{std::move(family.members)});
  }
  return made;
}

uint64_t DuplicateComparer::savingsEstimate(const std::vector<Unit>& units) const {
  if (units.size() < 2) return 0;
  std::vector<uint64_t> bytes;
  bytes.reserve(units.size());
  for (const Unit& unit : units) bytes.push_back(member(unit.members.front()).physicalBytes);
  std::sort(bytes.begin(), bytes.end());
  uint64_t total = 0;
  for (size_t i = 1; i < bytes.size(); ++i) total = saturatingAdd(total, bytes[i]);
  return total;
}

std::string DuplicateComparer::groupId(const Sha256Digest& sample, const std::vector<Unit>& units) const {
  std::pair<uint64_t, uint64_t> smallest{UINT64_MAX, UINT64_MAX};
  for (const Unit& unit : units)
    for (uint32_t index : unit.members) smallest = std::min(smallest, {member(index).device, member(index).inode});
  Sha256 id;
  id.update(std::span<const uint8_t>(sample.data(), sample.size()));
  uint8_t bytes[16];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<uint8_t>(smallest.first >> (8 * i));
    bytes[8 + i] = static_cast<uint8_t>(smallest.second >> (8 * i));
  }
  id.update(std::span<const uint8_t>(bytes, sizeof bytes));
  return hexText(id.finish());
}

std::optional<DuplicateGroup> DuplicateComparer::makeGroup(const std::string& id, uint64_t size,
                                                           const std::vector<Unit>& units,
                                                           const std::vector<std::string>& preferredFolders) const {
  std::vector<DuplicateFile> files;
  files.reserve(units.size());
  for (const Unit& unit : units) {
    const ReviewCandidate& c = member(unit.members.front());
    DuplicateFile file;
    file.path = c.path;
    file.physicalBytes = c.physicalBytes;
    file.device = c.device;
    file.inode = c.inode;
    file.changedSec = c.changedSec;
    file.changedNsec = c.changedNsec;
    file.born = Date::fromSeconds(c.born);
    for (size_t i = 1; i < unit.members.size(); ++i) file.sharedWith.push_back(member(unit.members[i]).path);
    if (file.sharedWith.empty()) file.privateBytes = privateBytesOf(file, *clones);
    files.push_back(std::move(file));
  }
  DuplicateGroup group;
  group.suggestedKeep = ExactDuplicates::suggestedKeep(files, preferredFolders);
  group.files = std::move(files);
  ExactDuplicates::putKeepFirst(group);
  group.id = id;
  group.size = size;
  if (group.extraCopies().empty()) return std::nullopt;
  return group;
}

namespace {

using Unit = DuplicateComparer::Unit;

constexpr int kMostWorkers = 8;
// More copies than this are sorted file by file by their content hashes on
// every worker, and only the copies a hash pairs are compared side by side:
// side by side, each copy holds a descriptor for the whole read.
constexpr size_t kMostSideBySide = 64;
// Copies hashed by one task of a group of very many.
constexpr size_t kFilesPerTask = 4;
// The copies of a group of very many whose middles pair up are compared side
// by side, all at once, so no byte is read twice from the disk: the middles
// they hashed stay in the page cache for that comparison. Up to this many
// hold a descriptor through the comparison; more are opened for each read
// and closed again, so a group of any size holds at most one per worker.
constexpr size_t kMostPairedSideBySide = 256;
// Copies sampled by one task of a size group.
constexpr size_t kSampleSlice = 16;
// Copies of at least this size are read in large chunks, and their regions
// compared by several workers at once where the disk serves reads together
// or the page cache holds them.
constexpr int64_t kLargeFile = 64 * 1'048'576;
constexpr size_t kLargeChunk = 4 * kChunk;
// What a comparison reads of each copy at once where the page cache holds
// them all: the piece of the first and one other stay in a core's own cache.
constexpr size_t kCachedPiece = 256 * 1024;
constexpr int64_t kSmallestRegion = 64 * 1'048'576;

using ByteRange = DuplicateComparer::ByteRange;
using ReadOutcome = DuplicateComparer::ReadOutcome;

// A group of very many copies reads the 1 MiB chunk that holds each copy's
// middle byte first: their heads and tails agree already, and copies that
// differ inside are mostly told apart there, before the rest is read. A copy
// of at most two chunks is read whole at once.
std::vector<ByteRange> middleOf(int64_t size) {
  constexpr auto chunk = static_cast<int64_t>(kChunk);
  if (size <= 2 * chunk) return {ByteRange{0, size}};
  const int64_t start = size / 2 / chunk * chunk;
  return {ByteRange{start, std::min(chunk, size - start)}};
}

int64_t lengthOf(const std::vector<ByteRange>& ranges) {
  int64_t total = 0;
  for (const ByteRange& range : ranges) total += range.length;
  return total;
}

// A full-list entry: copies whose samples agree.
struct FullEntry {
  uint64_t size = 0;
  Sha256Digest sample{};
  std::vector<Unit> units;
};

// What one run shares between its workers.
struct RunShared {
  std::vector<SampleMark> marks;  // by candidate index, written once by the worker that sampled it
  ReadPacing pacing;
  std::mutex progressLock;
  std::atomic<int64_t> compared{0};
};

// The two buffers of one worker, kept through both stages. Their pages are
// made in one call rather than one fault at a time (a fault costs a few
// microseconds, more on a virtual machine), and never cleared: the reads fill
// them.
class WorkerBuffers {
 public:
  explicit WorkerBuffers(size_t chunk) : chunk_(chunk) {
    void* made = ::mmap(nullptr, 2 * chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (made == MAP_FAILED) throw std::bad_alloc();
    bytes_ = static_cast<uint8_t*>(made);
    first = std::span<uint8_t>(bytes_, chunk);
    other = std::span<uint8_t>(bytes_ + chunk, chunk);
  }
  ~WorkerBuffers() { ::munmap(bytes_, 2 * chunk_); }
  WorkerBuffers(const WorkerBuffers&) = delete;
  WorkerBuffers& operator=(const WorkerBuffers&) = delete;

  size_t chunk() const { return chunk_; }
  std::span<uint8_t> first;
  std::span<uint8_t> other;

 private:
  size_t chunk_;
  uint8_t* bytes_ = nullptr;
};

// The buffers of each worker, made by the worker when it first needs them,
// and made larger only for a large file.
class BuffersByWorker {
 public:
  WorkerBuffers& of(int worker, size_t chunk = kChunk) {
    std::unique_ptr<WorkerBuffers>& made = byWorker_.at(static_cast<size_t>(worker));
    if (!made || made->chunk() < chunk) {
      made.reset();
      made = std::make_unique<WorkerBuffers>(chunk);
    }
    return *made;
  }

 private:
  std::array<std::unique_ptr<WorkerBuffers>, kMostWorkers> byWorker_;
};

// One copy opened for the comparison: its descriptor serves every worker
// that reads a region of it (pread keeps no position). A copy `opensEachRead`
// holds none: each read opens it again, as still the file the walk measured.
struct OpenCopy {
  const Unit* unit = nullptr;
  const ReviewCandidate* candidate = nullptr;
  UniqueFd fd;
  CachedChunks chunks;
  bool opensEachRead = false;
};

// Opens the first member of each unit, learns which chunks were cached
// before (the sample's count as not), and keeps those still the files the
// walk measured; `opensEachRead`: closes them again until they are read.
std::vector<OpenCopy> openCopies(const DuplicateComparer& comparer, const RunShared& shared, int64_t size,
                                 std::span<const Unit* const> units, bool opensEachRead = false) {
  std::vector<OpenCopy> copies;
  copies.reserve(units.size());
  const std::vector<Region> sampled = sampleRegions(size, comparer.options.sampleBytes);
  for (const Unit* unit : units) {
    const ReviewCandidate& candidate = comparer.member(unit->members.front());
    UniqueFd fd = comparer.openCandidate(candidate);
    if (!fd) continue;
    OpenCopy copy{unit, &candidate, std::move(fd), {}};
    copy.chunks = CachedChunks(copy.fd.get(), size);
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

// Compares copies over one range of their bytes, a chunk at a time, every
// copy against the first of its class byte for byte: a copy that differs
// starts a class of its own with the copies whose chunk hashes as its does
// (those are compared within the same row), a copy alone in its class is
// done. Labels tell the classes apart: equal labels, equal bytes over the
// range; -1 for a copy that could not be read.
class RangeComparer {
 public:
  struct Outcome {
    bool complete = true;  // false: the deadline came first
    uint64_t bytesRead = 0;
    std::vector<int> labels;  // by copy
  };

  RangeComparer(const DuplicateComparer& comparer, RunShared& shared, WorkerBuffers& buffers)
      : comparer_(comparer), shared_(shared), buffers_(buffers) {}

  // `order`: the copies to compare, the first is compared against. Stops
  // early, complete, when `abandoned` turns true.
  Outcome compare(std::vector<OpenCopy>& copies, const std::vector<size_t>& order, int64_t begin, int64_t end,
                  uint64_t deadline, const std::atomic<bool>* abandoned = nullptr) {
    copies_ = &copies;
    outcome_ = Outcome{};
    outcome_.labels.assign(copies.size(), -1);
    nextLabel_ = 0;
    classes_.clear();
    classes_.push_back(order);
    // A large file is read in large chunks, so its copies are read in long
    // sequential runs; where the page cache holds every copy, in pieces that
    // stay in the processor's cache until they are compared.
    // Copies opened for each read are read in whole chunks, so opening costs
    // little beside reading.
    const bool cached = std::all_of(order.begin(), order.end(), [&](size_t i) { return copies[i].chunks.allCached(); });
    const bool opening = std::any_of(order.begin(), order.end(), [&](size_t i) { return copies[i].opensEachRead; });
    const size_t wanted = cached && !opening                       ? kCachedPiece
                          : begin > 0 || end - begin >= kLargeFile ? kLargeChunk
                                                                   : kChunk;
    const auto chunk = static_cast<int64_t>(std::min(buffers_.chunk(), wanted));
    for (int64_t offset = begin; offset < end; offset += chunk) {
      settleSingles();
      if (classes_.empty()) break;
      if (abandoned && abandoned->load()) break;
      if (comparer_.clock() >= deadline) {
        outcome_.complete = false;
        break;
      }
      const auto length = static_cast<size_t>(std::min(end - offset, chunk));
      for (size_t c = 0; c < classes_.size(); ++c)
        if (classes_[c].size() >= 2) compareRow(c, offset, length);
    }
    settleSingles();
    for (const std::vector<size_t>& group : classes_) {
      const int label = nextLabel_++;
      for (size_t index : group) outcome_.labels[index] = label;
    }
    return std::move(outcome_);
  }

 private:
  enum class Read { unread, same, differs };

  // One chunk of a copy into `into`; unread (and the copy is done) when it
  // cannot be read. Given `against`, the chunk is compared with it: one that
  // differs keeps what it brought into the page cache, as another copy may
  // differ alike and be read again in this row; else that is dropped.
  Read readChunk(size_t index, int64_t offset, size_t length, uint8_t* into, const uint8_t* against = nullptr) {
    if (comparer_.stop.stop_requested()) throw CleanerError::operationCancelled();
    OpenCopy& copy = (*copies_)[index];
    UniqueFd reopened;
    if (copy.opensEachRead) reopened = comparer_.openCandidate(*copy.candidate);
    const int fd = copy.opensEachRead ? reopened.get() : copy.fd.get();
    const int64_t firstChunk = offset / CachedChunks::kChunk;
    const int64_t endChunk = (offset + static_cast<int64_t>(length) + CachedChunks::kChunk - 1) / CachedChunks::kChunk;
    bool cached = true;
    for (int64_t c = firstChunk; cached && c < endChunk; ++c) cached = copy.chunks.cached(c);
    bool read = false;
    if (fd >= 0) {
      std::unique_lock<std::mutex> turn;
      if (!cached) turn = shared_.pacing.turn(copy.candidate->device);
      read = readRegion(fd, offset, length, into);
    }
    const Read outcome = !read                                                 ? Read::unread
                         : !against || std::memcmp(against, into, length) == 0 ? Read::same
                                                                               : Read::differs;
    if (!cached && fd >= 0 && outcome != Read::differs) copy.chunks.dropBetween(fd, firstChunk, endChunk);
    if (!read) {
      outcome_.labels[index] = -1;
      return Read::unread;
    }
    outcome_.bytesRead += length;
    return outcome;
  }

  // Drops what a read that differed brought into the page cache.
  void dropKept(size_t index, int64_t offset, size_t length) {
    OpenCopy& copy = (*copies_)[index];
    UniqueFd reopened;
    if (copy.opensEachRead) reopened = comparer_.openCandidate(*copy.candidate);
    const int fd = copy.opensEachRead ? reopened.get() : copy.fd.get();
    if (fd >= 0)
      copy.chunks.dropBetween(
          fd, offset / CachedChunks::kChunk,
          (offset + static_cast<int64_t>(length) + CachedChunks::kChunk - 1) / CachedChunks::kChunk);
  }

  void compareRow(size_t c, int64_t offset, size_t length) {
    uint8_t* first = buffers_.first.data();
    uint8_t* other = buffers_.other.data();
    std::vector<size_t> copies = std::move(classes_[c]);
    while (!copies.empty() && readChunk(copies.front(), offset, length, first) == Read::unread)
      copies.erase(copies.begin());
    classes_[c].clear();
    if (copies.size() < 2) {
      classes_[c] = std::move(copies);
      return;
    }
    std::vector<size_t> same{copies.front()};
    std::vector<std::pair<ContentHash::Value, size_t>> differing;
    for (size_t i = 1; i < copies.size(); ++i) {
      const Read read = readChunk(copies[i], offset, length, other, first);
      if (read == Read::unread) continue;
      if (read == Read::same) {
        same.push_back(copies[i]);
        continue;
      }
      // Which of the differing copies may agree among themselves: only
      // those whose chunks hash alike are read again, so a row where every
      // copy differs costs one read of each.
      ContentHash hash;
      hash.update(std::span<const uint8_t>(other, length));
      differing.emplace_back(hash.finish(), copies[i]);
    }
    classes_[c] = std::move(same);
    std::stable_sort(differing.begin(), differing.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t at = 0; at < differing.size();) {
      size_t to = at + 1;
      while (to < differing.size() && differing[to].first == differing[at].first) ++to;
      std::vector<size_t> split;
      for (size_t i = at; i < to; ++i) split.push_back(differing[i].second);
      if (split.size() == 1) dropKept(split.front(), offset, length);
      classes_.push_back(std::move(split));  // one copy: settled before the next row
      at = to;
    }
  }

  // A class of one copy is done: that copy equals no other here.
  void settleSingles() {
    for (const std::vector<size_t>& group : classes_)
      if (group.size() == 1) outcome_.labels[group.front()] = nextLabel_++;
    std::erase_if(classes_, [](const std::vector<size_t>& group) { return group.size() < 2; });
  }

  const DuplicateComparer& comparer_;
  RunShared& shared_;
  WorkerBuffers& buffers_;
  std::vector<OpenCopy>* copies_ = nullptr;
  Outcome outcome_;
  int nextLabel_ = 0;
  std::vector<std::vector<size_t>> classes_;
};

// The classes of two or more copies that the labels of every range agree
// on, in the order of their first copies; copies unreadable in any range or
// changed since the walk take no part.
std::vector<std::vector<Unit>> classesOf(const DuplicateComparer& comparer, std::vector<OpenCopy>& copies,
                                         const std::vector<std::vector<int>>& labels) {
  std::vector<std::pair<std::vector<int>, size_t>> keyed;
  for (size_t i = 0; i < copies.size(); ++i) {
    std::vector<int> key;
    bool readable = copies[i].opensEachRead || copies[i].fd.get() >= 0;
    for (const std::vector<int>& range : labels) {
      readable = readable && range[i] >= 0;
      key.push_back(range[i]);
    }
    if (!readable) continue;
    // Opened again, a copy is still the file the walk measured or not at all.
    if (copies[i].opensEachRead ? static_cast<bool>(comparer.openCandidate(*copies[i].candidate))
                                : comparer.isSameFile(copies[i].fd.get(), *copies[i].candidate))
      keyed.emplace_back(std::move(key), i);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<size_t, std::vector<Unit>>> classes;
  for (size_t at = 0; at < keyed.size();) {
    size_t to = at + 1;
    while (to < keyed.size() && keyed[to].first == keyed[at].first) ++to;
    if (to - at >= 2) {
      std::vector<size_t> members;
      for (size_t i = at; i < to; ++i) members.push_back(keyed[i].second);
      std::sort(members.begin(), members.end());
      std::vector<Unit> units;
      for (size_t index : members) units.push_back(*copies[index].unit);
      classes.emplace_back(members.front(), std::move(units));
    }
    at = to;
  }
  std::sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::vector<Unit>> ordered;
  for (auto& [first, units] : classes) ordered.push_back(std::move(units));
  return ordered;
}

// Drops what this program brought into the page cache of the copies and
// closes them.
void closeCopies(const DuplicateComparer& comparer, std::vector<OpenCopy>& copies) {
  for (OpenCopy& copy : copies) {
    if (copy.opensEachRead) copy.fd = comparer.openCandidate(*copy.candidate);
    if (!copy.fd) continue;
    copy.chunks.dropFrom(copy.fd.get(), 0);
    copy.fd.reset();
  }
}

// One full-list entry being confirmed: its tasks run on any worker, the one
// that ends the last task finishes the entry.
struct EntryJob {
  enum class Way { sideBySide, regions, byFile };

  size_t order = 0;  // its place in the score order
  const FullEntry* entry = nullptr;
  Way way = Way::sideBySide;
  uint64_t startedAt = 0;
  std::vector<OpenCopy> copies;          // side by side and regions: opened when the entry starts
  std::vector<size_t> readOrder;         // of `copies`, the first compared against
  std::vector<Region> regions;           // one task each
  std::vector<std::vector<int>> labels;  // by region
  // Regions of a group of very many: the copies whose middles pair up, by
  // pile (indices into `copies`); a pile is compared apart from the others.
  std::vector<std::vector<size_t>> piles;
  // File by file: every copy's middle hashed (`active`: the copies).
  std::vector<size_t> active;
  std::vector<DuplicateComparer::FullHash> hashes;  // by unit
  std::atomic<size_t> tasksLeft{0};
  std::atomic<bool> abandoned{false};   // a region found every copy different
  std::atomic<bool> incomplete{false};  // the deadline came first
  std::atomic<uint64_t> bytesRead{0};

  size_t taskCount() const {
    return way == Way::byFile ? (active.size() + kFilesPerTask - 1) / kFilesPerTask : regions.size();
  }
};

struct EntryResult {
  bool confirmed = false;  // false: skipped, or not finished in time
  std::vector<DuplicateGroup> groups;
};

// What the stages of one run share: the comparer, the two deadlines, the
// marks of what the samples brought into the page cache and the workers'
// buffers, which serve both reading stages.
class RunContext {
 public:
  explicit RunContext(const DuplicateComparer& comparer)
      : comparer(comparer),
        options(comparer.options),
        compareDeadline(ReviewTier::deadlineAfter(options.compareBudget, comparer.clock)),
        sampleDeadline(ReviewTier::deadlineAfter(options.compareBudget * 0.5, comparer.clock)) {
    shared.marks.assign(comparer.candidates.walk.candidates.size(), 0);
  }

  const ReviewCandidate& member(uint32_t index) const { return comparer.member(index); }
  uint64_t now() const { return comparer.clock(); }

  void checkCancel() const {
    if (comparer.stop.stop_requested()) throw CleanerError::operationCancelled();
  }

  void reportProgress(const std::string& path) {
    if (!comparer.progress) return;
    std::lock_guard guard(shared.progressLock);
    const double budget = options.compareBudget;
    const double left = secondsLeft(compareDeadline, now());
    const double fraction = std::clamp((budget - left) / std::max(0.001, budget), 0.0, 1.0);
    comparer.progress(ReviewProgress{ReviewProgress::Stage::comparing,
                                     static_cast<uint64_t>(std::max<int64_t>(shared.compared.load(), 0)), path,
                                     fraction});
  }

  int workersFor(size_t tasks) const {
    return walkWorkerCount(std::min(kMostWorkers, comparer.processors), comparer.processors, tasks);
  }

  // Drops the pages a sample (or a middle) brought in, for a file that leaves
  // the comparison without its full read.
  void dropSampleOf(const Unit& unit) {
    const uint32_t index = unit.members.front();
    if (!shared.marks[index]) return;
    if (UniqueFd fd = comparer.openCandidate(member(index))) {
      const int64_t n = clampedSize(member(index).logicalSize);
      dropSampled(fd.get(), n, options.sampleBytes, shared.marks[index]);
      if (shared.marks[index] & kMiddleMark)
        for (const ByteRange& middle : middleOf(n)) dropRange(fd.get(), middle.offset, middle.length);
    }
  }

  const DuplicateComparer& comparer;
  const DuplicateOptions& options;
  const uint64_t compareDeadline;
  const uint64_t sampleDeadline;
  RunShared shared;
  BuffersByWorker buffersByWorker;
};

// Grouping: the candidates that take part by size, each size group of two or
// more merged into physical units; the groups of two or more units, those
// that may free the most first.
class SizeGrouping {
 public:
  explicit SizeGrouping(const DuplicateComparer& comparer) : comparer_(comparer) {}

  std::vector<SizedUnits> run() {
    const std::vector<ReviewCandidate>& all = comparer_.candidates.walk.candidates;
    std::vector<uint32_t> order;
    for (size_t i = 0; i < all.size(); ++i)
      if (!all[i].isPackage && all[i].logicalSize >= comparer_.options.minimumBytes)
        order.push_back(static_cast<uint32_t>(i));
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return all[a].logicalSize < all[b].logicalSize; });

    std::vector<SizedUnits> sampleList;
    for (size_t begin = 0; begin < order.size();) {
      size_t end = begin + 1;
      while (end < order.size() && all[order[end]].logicalSize == all[order[begin]].logicalSize) ++end;
      if (end - begin >= 2) {
        DuplicateComparer::Units units =
            comparer_.makeUnits(std::span<const uint32_t>(order.data() + begin, end - begin));
        cloneCopies += units.cloneCopies;
        extraHardLinks += units.extraHardLinks;
        if (units.units.size() >= 2) sampleList.push_back({all[order[begin]].logicalSize, std::move(units.units)});
      }
      begin = end;
    }
    std::stable_sort(sampleList.begin(), sampleList.end(), [](const SizedUnits& a, const SizedUnits& b) {
      const double x = static_cast<double>(a.units.size() - 1) * static_cast<double>(a.size);
      const double y = static_cast<double>(b.units.size() - 1) * static_cast<double>(b.size);
      if (x != y) return x > y;
      return a.size > b.size;
    });
    return sampleList;
  }

  int64_t cloneCopies = 0;
  int64_t extraHardLinks = 0;

 private:
  const DuplicateComparer& comparer_;
};

// Sampling: the workers take size groups in turn, a group of many copies in
// slices of copies so that every worker helps with it. The first slice of a
// group to start decides whether it is sampled at all: once one finds the
// sample deadline passed, the stage ends there and the groups not started yet
// are dropped; those started are sampled to their end. Copies whose samples
// agree become the full list's entries.
class SampleStage {
 public:
  SampleStage(RunContext& context, std::vector<SizedUnits> sampleList)
      : context_(context), sampleList_(std::move(sampleList)), groups_(sampleList_.size()) {}

  std::vector<FullEntry> run() {
    makeTasks();
    runConcurrently(context_.workersFor(tasks_.size()), [&](int worker) { work(worker); });
    std::vector<FullEntry> fullList;
    for (size_t g = 0; g < sampleList_.size(); ++g)
      if (groups_[g].state.load() == 1) bucket(g, fullList);
    return fullList;
  }

  // The deadline came before every group had started.
  bool cut() const { return cut_.load(); }

 private:
  struct Group {
    std::atomic<int> state{0};  // 0: not started, 1: sampled, 2: left out
    std::vector<std::optional<Sha256Digest>> digests;
  };
  struct Task {
    size_t group = 0;
    size_t begin = 0;
    size_t end = 0;
    bool inPlaceOrder = false;  // a disk whose reads go one at a time: the whole group in the order it passes the files
  };

  void makeTasks() {
    for (size_t g = 0; g < sampleList_.size(); ++g) {
      const std::vector<Unit>& units = sampleList_[g].units;
      groups_[g].digests.resize(units.size());
      const bool inPlaceOrder =
          units.size() <= kMostSideBySide && std::any_of(units.begin(), units.end(), [&](const Unit& unit) {
            return context_.shared.pacing.oneAtATime(context_.member(unit.members.front()).device);
          });
      const size_t slice = inPlaceOrder ? units.size() : kSampleSlice;
      for (size_t begin = 0; begin < units.size(); begin += slice)
        tasks_.push_back(Task{g, begin, std::min(units.size(), begin + slice), inPlaceOrder});
    }
  }

  void work(int worker) {
    WorkerBuffers& buffers = context_.buffersByWorker.of(worker);
    while (true) {
      const size_t index = next_.fetch_add(1);
      if (index >= tasks_.size()) break;
      context_.checkCancel();
      const Task& task = tasks_[index];
      Group& group = groups_[task.group];
      const std::vector<Unit>& units = sampleList_[task.group].units;
      int state = group.state.load();
      if (state == 0) {
        const int decided = cut_.load() || context_.now() >= context_.sampleDeadline ? 2 : 1;
        if (group.state.compare_exchange_strong(state, decided)) {
          state = decided;
          if (decided == 2)
            cut_ = true;
          else
            context_.reportProgress(context_.member(units.front().members.front()).path);
        }
      }
      if (state == 1) sample(task, group, units, buffers);
    }
  }

  void sample(const Task& task, Group& group, const std::vector<Unit>& units, WorkerBuffers& buffers) {
    const size_t count = task.end - task.begin;
    std::vector<UniqueFd> opened(count);
    std::vector<size_t> readOrder(count);
    std::iota(readOrder.begin(), readOrder.end(), task.begin);
    if (task.inPlaceOrder) {
      // A disk whose reads go one at a time is read in the order it passes the files.
      std::vector<std::pair<uint64_t, uint64_t>> place(count);
      for (size_t i = 0; i < count; ++i) {
        const ReviewCandidate& first = context_.member(units[task.begin + i].members.front());
        opened[i] = context_.comparer.openCandidate(first);
        if (opened[i]) place[i] = {first.device, physicalOffsetOf(opened[i].get(), 0).value_or(0)};
      }
      std::stable_sort(readOrder.begin(), readOrder.end(),
                       [&](size_t a, size_t b) { return place[a - task.begin] < place[b - task.begin]; });
    }
    RunShared& shared = context_.shared;
    for (size_t i : readOrder) {
      context_.checkCancel();
      const uint32_t first = units[i].members.front();
      UniqueFd fd = opened[i - task.begin] ? std::move(opened[i - task.begin])
                                           : context_.comparer.openCandidate(context_.member(first));
      if (!fd) continue;
      group.digests[i] = sampleOfOpen(fd.get(), context_.member(first), context_.options.sampleBytes, buffers.first,
                                      shared.marks[first], &shared.pacing, context_.comparer.clock);
      if (group.digests[i]) ++shared.compared;
    }
  }

  // The group's units by sample digest, in the order the digests first
  // appear; a unit alone with its digest leaves the comparison.
  void bucket(size_t g, std::vector<FullEntry>& fullList) {
    SizedUnits& entry = sampleList_[g];
    const std::vector<std::optional<Sha256Digest>>& digests = groups_[g].digests;
    std::vector<std::pair<Sha256Digest, std::vector<Unit>>> buckets;
    for (size_t i = 0; i < entry.units.size(); ++i) {
      if (!digests[i]) continue;
      auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto& b) { return b.first == *digests[i]; });
      if (it == buckets.end()) it = buckets.insert(buckets.end(), {*digests[i], {}});
      it->second.push_back(std::move(entry.units[i]));
    }
    for (auto& [digest, units] : buckets) {
      if (units.size() < 2)
        context_.dropSampleOf(units.front());
      else
        fullList.push_back({entry.size, digest, std::move(units)});
    }
  }

  RunContext& context_;
  std::vector<SizedUnits> sampleList_;
  std::deque<Group> groups_;
  std::vector<Task> tasks_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> cut_{false};
};

// Confirming: workers start the full list's entries in score order when the
// shared read-rate forecast says they can finish in the time left; a big
// entry's tasks go to a queue that idle workers serve before they start
// another. Entries are settled in score order whatever order they finish in,
// so the group cap counts exactly the groups of the entries before: an entry
// read while the cap was being reached leaves its groups unconfirmed.
class ConfirmStage {
 public:
  ConfirmStage(RunContext& context, std::vector<FullEntry> fullList)
      : context_(context),
        comparer_(context.comparer),
        shared_(context.shared),
        fullList_(std::move(fullList)),
        preferred_(ExactDuplicates::preferredKeepFolders(comparer_.candidates.scope)),
        capReached_(context.options.maximumGroups <= 0) {
    scoreEntries();
    fullWorkers_ = workersNeeded();
    results_.resize(scored_.size());
  }

  void run() {
    runConcurrently(fullWorkers_, [&](int worker) { work(worker); });
  }

  std::vector<DuplicateGroup> groups;
  uint64_t unconfirmed = 0;
  bool truncated = false;  // an entry was left unconfirmed

 private:
  struct Scored {
    double score = 0;
    size_t index = 0;
  };

  // Largest score first: what an entry may free, weighed against the bytes it reads.
  void scoreEntries() {
    for (size_t i = 0; i < fullList_.size(); ++i) {
      const double s = static_cast<double>(comparer_.savingsEstimate(fullList_[i].units));
      const double cost =
          std::max(1.0, static_cast<double>(fullList_[i].size) * static_cast<double>(fullList_[i].units.size()));
      scored_.push_back({s * std::sqrt(s) / cost, i});
    }
    std::stable_sort(scored_.begin(), scored_.end(), [&](const Scored& a, const Scored& b) {
      if (a.score != b.score) return a.score > b.score;
      return fullList_[a.index].size > fullList_[b.index].size;
    });
  }

  int workersNeeded() const {
    size_t tasks = 0;
    for (const FullEntry& entry : fullList_) {
      if (entry.units.size() > kMostSideBySide)
        tasks += (entry.units.size() + kFilesPerTask - 1) / kFilesPerTask;
      else if (clampedSize(entry.size) >= kLargeFile)
        tasks += static_cast<size_t>(clampedSize(entry.size) / kSmallestRegion) + 1;
      else
        ++tasks;
    }
    return context_.workersFor(tasks);
  }

  void work(int worker) {
    while (true) {
      context_.checkCancel();
      std::optional<std::pair<std::shared_ptr<EntryJob>, size_t>> task;
      {
        std::lock_guard guard(queueLock_);
        if (!queue_.empty()) {
          task = std::move(queue_.front());
          queue_.pop_front();
        }
      }
      if (task) {
        EntryJob& job = *task->first;
        runTask(job, task->second, worker);
        if (--job.tasksLeft == 0) afterRound(task->first);
        continue;
      }
      const size_t next = nextEntry_.fetch_add(1);
      if (next >= scored_.size()) break;
      start(next);
    }
  }

  void settle(size_t at, EntryResult result) {
    std::lock_guard guard(resultLock_);
    results_[at] = std::move(result);
    const int64_t cap = context_.options.maximumGroups;
    while (settled_ < results_.size() && results_[settled_]) {
      EntryResult& next = *results_[settled_];
      const FullEntry& entry = fullList_[scored_[settled_].index];
      if (!next.confirmed || settledGroups_ >= cap) {
        unconfirmed = saturatingAdd(unconfirmed, comparer_.savingsEstimate(entry.units));
        truncated = true;
      } else {
        settledGroups_ += static_cast<int64_t>(next.groups.size());
        for (DuplicateGroup& group : next.groups) groups.push_back(std::move(group));
        if (settledGroups_ >= cap) capReached_ = true;
      }
      results_[settled_]->groups.clear();
      ++settled_;
    }
  }

  void leaveUnconfirmed(size_t at) {
    for (const Unit& unit : fullList_[scored_[at].index].units) context_.dropSampleOf(unit);
    settle(at, EntryResult{});
  }

  void measureRate(const EntryJob& job) {
    const double elapsed = static_cast<double>(context_.now() - job.startedAt) / 1e9;
    if (elapsed > kShortestMeasurement)
      rate_ = std::max(static_cast<double>(job.bytesRead.load()) / elapsed, kRateFloor);
  }

  void enqueue(const std::shared_ptr<EntryJob>& job) {
    job->tasksLeft = job->taskCount();
    std::lock_guard guard(queueLock_);
    for (size_t task = 0; task < job->taskCount(); ++task) queue_.emplace_back(job, task);
  }

  // Starts the entry at `at` in score order, or leaves it unconfirmed.
  void start(size_t at) {
    const FullEntry& entry = fullList_[scored_[at].index];
    const double left = secondsLeft(context_.compareDeadline, context_.now());
    const double bytes = static_cast<double>(entry.size) * static_cast<double>(entry.units.size());
    if (capReached_.load() || left <= 0 || left < bytes / rate_.load()) {
      leaveUnconfirmed(at);
      return;
    }
    context_.reportProgress(context_.member(entry.units.front().members.front()).path);
    auto job = std::make_shared<EntryJob>();
    job->order = at;
    job->entry = &entry;
    job->startedAt = context_.now();
    if (entry.units.size() <= kMostSideBySide) {
      openSideBySide(*job);
    } else if (!openAllCached(*job)) {
      job->way = EntryJob::Way::byFile;
      job->hashes.resize(entry.units.size());
      job->active.resize(entry.units.size());
      std::iota(job->active.begin(), job->active.end(), size_t{0});
    }
    enqueue(job);
  }

  // A group of very many whose copies the page cache holds whole is compared
  // side by side at once: a middle read first would only be read again.
  // False (and nothing open) otherwise.
  bool openAllCached(EntryJob& job) {
    const FullEntry& entry = *job.entry;
    std::vector<const Unit*> units;
    for (const Unit& unit : entry.units) units.push_back(&unit);
    std::vector<OpenCopy> copies =
        openCopies(comparer_, shared_, clampedSize(entry.size), units, entry.units.size() > kMostPairedSideBySide);
    const bool cached =
        std::all_of(copies.begin(), copies.end(), [](const OpenCopy& c) { return c.chunks.allCached(); });
    if (!cached || copies.size() < 2) return false;  // closed without dropping: nothing was read yet
    std::vector<size_t> all(copies.size());
    std::iota(all.begin(), all.end(), size_t{0});
    job.copies = std::move(copies);
    job.piles = {std::move(all)};
    splitIntoRegions(job, true);
    return true;
  }

  // Opens every copy of an entry of few copies, to be compared side by side
  // as a whole or, for a large file, by regions.
  void openSideBySide(EntryJob& job) {
    const FullEntry& entry = *job.entry;
    const int64_t n = clampedSize(entry.size);
    std::vector<const Unit*> units;
    for (const Unit& unit : entry.units) units.push_back(&unit);
    job.copies = openCopies(comparer_, shared_, n, units);
    job.readOrder.resize(job.copies.size());
    std::iota(job.readOrder.begin(), job.readOrder.end(), size_t{0});
    bool together = true;
    bool cached = true;
    for (const OpenCopy& copy : job.copies) {
      together = together && !shared_.pacing.oneAtATime(copy.candidate->device);
      cached = cached && copy.chunks.allCached();
    }
    if (!together && job.readOrder.size() >= 3) {
      // A disk whose reads go one at a time is read in the order it passes the
      // copies; the first stays first, the others are compared against it.
      std::vector<std::pair<uint64_t, uint64_t>> place(job.copies.size());
      for (size_t i = 0; i < job.copies.size(); ++i)
        place[i] = {job.copies[i].candidate->device, physicalOffsetOf(job.copies[i].fd.get(), 0).value_or(0)};
      std::stable_sort(job.readOrder.begin() + 1, job.readOrder.end(),
                       [&](size_t a, size_t b) { return place[a] < place[b]; });
    }
    int64_t regions = 1;
    if (n >= kLargeFile && fullWorkers_ > 1 && (together || cached))
      regions = std::clamp<int64_t>(n / kSmallestRegion, 1, 4 * static_cast<int64_t>(fullWorkers_));
    job.way = regions > 1 ? EntryJob::Way::regions : EntryJob::Way::sideBySide;
    const int64_t step = (n / regions + static_cast<int64_t>(kLargeChunk) - 1) / static_cast<int64_t>(kLargeChunk) *
                         static_cast<int64_t>(kLargeChunk);
    for (int64_t offset = 0; offset < n || job.regions.empty(); offset += step)
      job.regions.push_back(Region{offset, std::min(step, n - offset)});
    job.labels.resize(job.regions.size());
  }

  void runTask(EntryJob& job, size_t task, int worker) {
    if (job.way == EntryJob::Way::byFile)
      hashFiles(job, task, context_.buffersByWorker.of(worker));
    else
      compareRegion(job, task, worker);
  }

  // One task of a group of very many: the middles of a few copies, hashed;
  // what they read from the disk stays for the comparison side by side.
  void hashFiles(EntryJob& job, size_t task, WorkerBuffers& buffers) {
    const FullEntry& entry = *job.entry;
    const int64_t n = clampedSize(entry.size);
    const std::vector<ByteRange> ranges = middleOf(n);
    std::vector<DuplicateComparer::FullHash>& hashes = job.hashes;
    for (size_t k = task * kFilesPerTask; k < std::min(job.active.size(), (task + 1) * kFilesPerTask); ++k) {
      if (job.incomplete) break;
      context_.checkCancel();
      const size_t i = job.active[k];
      const uint32_t first = entry.units[i].members.front();
      bool kept = false;
      hashes[i] = comparer_.rangesHash(context_.member(first), ranges, context_.compareDeadline, buffers.first, &kept);
      if (kept) shared_.marks[first] = static_cast<SampleMark>(shared_.marks[first] | kMiddleMark);
      if (hashes[i].outcome == ReadOutcome::outOfTime) job.incomplete = true;
      if (hashes[i].outcome == ReadOutcome::digest) job.bytesRead += static_cast<uint64_t>(lengthOf(ranges));
    }
  }

  // One region of the copies opened side by side, each pile apart.
  void compareRegion(EntryJob& job, size_t task, int worker) {
    const Region region = job.regions[task];
    WorkerBuffers& buffers =
        context_.buffersByWorker.of(worker, clampedSize(job.entry->size) >= kLargeFile ? kLargeChunk : kChunk);
    RangeComparer comparer(comparer_, shared_, buffers);
    const uint64_t deadline = context_.compareDeadline;
    RangeComparer::Outcome outcome;
    if (job.piles.empty()) {
      outcome = comparer.compare(job.copies, job.readOrder, region.offset, region.offset + region.length, deadline,
                                 &job.abandoned);
    } else {
      // Each pile's labels follow those of the piles before.
      outcome.labels.assign(job.copies.size(), -1);
      int base = 0;
      for (const std::vector<size_t>& pile : job.piles) {
        RangeComparer::Outcome part =
            comparer.compare(job.copies, pile, region.offset, region.offset + region.length, deadline, &job.abandoned);
        outcome.bytesRead += part.bytesRead;
        outcome.complete = outcome.complete && part.complete;
        for (size_t i : pile)
          if (part.labels[i] >= 0) outcome.labels[i] = base + part.labels[i];
        base += static_cast<int>(pile.size());
        if (!outcome.complete) break;
      }
    }
    job.bytesRead += outcome.bytesRead;
    if (!outcome.complete) job.incomplete = true;
    std::vector<int> counts(outcome.labels.size(), 0);
    bool anyPair = false;
    for (int label : outcome.labels)
      if (label >= 0 && ++counts[static_cast<size_t>(label)] >= 2) anyPair = true;
    if (!anyPair) job.abandoned = true;  // no two copies agree here: the other regions need not be read
    job.labels[task] = std::move(outcome.labels);
  }

  // After the last task of a round. A group of very many: the copies whose
  // middles pair up are compared side by side; the others are done.
  void afterRound(const std::shared_ptr<EntryJob>& job) {
    if (job->way == EntryJob::Way::byFile && !job->incomplete) {
      std::vector<std::pair<ContentHash::Value, size_t>> middles;
      for (size_t i : job->active)
        if (job->hashes[i].outcome == ReadOutcome::digest) middles.emplace_back(job->hashes[i].hash, i);
      std::stable_sort(middles.begin(), middles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<size_t> paired;
      std::vector<size_t> pileOf(job->entry->units.size(), SIZE_MAX);
      size_t pileCount = 0;
      for (size_t at = 0; at < middles.size();) {
        size_t to = at + 1;
        while (to < middles.size() && middles[to].first == middles[at].first) ++to;
        if (to - at >= 2) {
          for (size_t i = at; i < to; ++i) {
            paired.push_back(middles[i].second);
            pileOf[middles[i].second] = pileCount;
          }
          ++pileCount;
        }
        at = to;
      }
      openPaired(*job, pileOf, pileCount, paired.size() > kMostPairedSideBySide);
      if (!job->regions.empty()) {
        enqueue(job);
        return;
      }
    }
    finish(*job);
  }

  // Makes the job of a group of very many compare the copies whose middles
  // pair up side by side, pile by pile, over regions any worker takes; the
  // other copies leave the comparison. No regions: nothing to compare.
  void openPaired(EntryJob& job, const std::vector<size_t>& pileOf, size_t pileCount, bool opensEachRead) {
    const FullEntry& entry = *job.entry;
    const int64_t n = clampedSize(entry.size);
    std::vector<const Unit*> units;
    for (size_t i = 0; i < entry.units.size(); ++i) {
      if (pileOf[i] == SIZE_MAX)
        context_.dropSampleOf(entry.units[i]);
      else
        units.push_back(&entry.units[i]);
    }
    job.way = EntryJob::Way::regions;
    job.copies = openCopies(comparer_, shared_, n, units, opensEachRead);
    std::vector<std::vector<size_t>> piles(pileCount);
    bool together = true;
    bool cached = true;
    for (size_t c = 0; c < job.copies.size(); ++c) {
      piles[pileOf[static_cast<size_t>(job.copies[c].unit - entry.units.data())]].push_back(c);
      together = together && !shared_.pacing.oneAtATime(job.copies[c].candidate->device);
      cached = cached && job.copies[c].chunks.allCached();
    }
    std::erase_if(piles, [](const std::vector<size_t>& pile) { return pile.size() < 2; });
    job.piles = std::move(piles);
    if (job.piles.empty()) {
      closeCopies(comparer_, job.copies);
      job.copies.clear();
      return;
    }
    splitIntoRegions(job, together || cached);
  }

  // Regions of whole chunks for the piles of a group of very many, as many as
  // keep every worker busy where reads may go together.
  void splitIntoRegions(EntryJob& job, bool together) {
    const int64_t n = clampedSize(job.entry->size);
    job.way = EntryJob::Way::regions;
    constexpr auto chunk = static_cast<int64_t>(kChunk);
    int64_t regions = 1;
    if (fullWorkers_ > 1 && together)
      regions = std::clamp<int64_t>(n / chunk, 1, 4 * static_cast<int64_t>(fullWorkers_));
    const int64_t step = (n / regions + chunk - 1) / chunk * chunk;
    for (int64_t offset = 0; offset < n || job.regions.empty(); offset += step)
      job.regions.push_back(Region{offset, std::min(step, n - offset)});
    job.labels.resize(job.regions.size());
  }

  // The entry's groups; none when the deadline came first (a group of very
  // many still read file by file has met it).
  void finish(EntryJob& job) {
    const FullEntry& entry = *job.entry;
    std::optional<std::vector<std::vector<Unit>>> classes;
    if (job.way == EntryJob::Way::byFile) {
      for (const Unit& unit : entry.units) context_.dropSampleOf(unit);
    } else {
      if (!job.incomplete) classes = classesOf(context_.comparer, job.copies, job.labels);
      closeCopies(comparer_, job.copies);
    }
    measureRate(job);
    EntryResult result;
    if (classes) {
      result.confirmed = true;
      for (const std::vector<Unit>& units : *classes)
        if (std::optional<DuplicateGroup> group =
                comparer_.makeGroup(comparer_.groupId(entry.sample, units), entry.size, units, preferred_))
          result.groups.push_back(std::move(*group));
    }
    settle(job.order, std::move(result));
  }

  RunContext& context_;
  const DuplicateComparer& comparer_;
  RunShared& shared_;
  const std::vector<FullEntry> fullList_;
  const std::vector<std::string> preferred_;
  std::vector<Scored> scored_;
  int fullWorkers_ = 1;
  std::mutex resultLock_;
  std::vector<std::optional<EntryResult>> results_;
  size_t settled_ = 0;
  int64_t settledGroups_ = 0;
  std::atomic<bool> capReached_;
  std::atomic<double> rate_{kInitialRate};
  std::atomic<size_t> nextEntry_{0};
  std::mutex queueLock_;
  std::deque<std::pair<std::shared_ptr<EntryJob>, size_t>> queue_;
};

// Reporting: the confirmed groups in their order and the run's counts.
class ReportBuilding {
 public:
  explicit ReportBuilding(const DuplicateComparer& comparer) : comparer_(comparer) {}

  DuplicateReport build(std::vector<DuplicateGroup> groups, const SizeGrouping& grouping, const RunContext& context,
                        bool truncated, uint64_t unconfirmed) const {
    const DuplicateCandidates& candidates = comparer_.candidates;
    ExactDuplicates::orderGroups(groups);
    DuplicateReport report;
    report.groups = std::move(groups);
    report.scope = candidates.scope;
    report.scannedCount = candidates.walk.nodeCount;
    report.comparedFiles = context.shared.compared.load();
    report.cloneCopiesIgnored = grouping.cloneCopies;
    report.hardLinksIgnored = grouping.extraHardLinks;
    report.truncated = truncated;
    report.unconfirmedBytes = unconfirmed;
    report.datalessSkipped = candidates.walk.datalessSkipped;
    report.warnings = candidates.walk.warnings;
    const double ms = Date::now().secondsSince(candidates.started) * 1000.0;
    report.durationMs = ms > 0 ? static_cast<uint64_t>(ms) : 0;
    return report;
  }

 private:
  const DuplicateComparer& comparer_;
};

}  // namespace

DuplicateReport DuplicateComparer::run() const {
  SizeGrouping grouping(*this);
  std::vector<SizedUnits> sampleList = grouping.run();
  RunContext context(*this);  // the deadlines count from here
  SampleStage sampling(context, std::move(sampleList));
  std::vector<FullEntry> fullList = sampling.run();
  const bool sampleCut = sampling.cut();
  ConfirmStage confirming(context, std::move(fullList));
  confirming.run();
  context.checkCancel();
  const bool truncated = candidates.walk.truncated || sampleCut || confirming.truncated;
  return ReportBuilding(*this).build(std::move(confirming.groups), grouping, context, truncated,
                                     confirming.unconfirmed);
}

}  // namespace bm
