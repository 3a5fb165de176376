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
std::optional<uint64_t> privateBytesOf(const DuplicateFile& file) {
  std::optional<OpenedParent> parent = openDirectoryPath(file.path);
  if (!parent) return std::nullopt;
  std::optional<FileStatus> status = statAt(parent->fd.get(), parent->name);
  if (!status || !status->isRegular() || status->device != file.device || status->inode != file.inode)
    return std::nullopt;
  try {
    std::optional<CloneInfo> clone = CloneAttributeReader::current().read(parent->fd.get(), parent->name, *status);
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
// cache (one bit per region): their pages stay until the full read has been
// through them, and are dropped then, or as soon as the file leaves the
// comparison.
using SampleMark = uint8_t;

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

bool DuplicateComparer::isSameFile(int fd, const ReviewCandidate& candidate) {
  std::optional<FileStatus> status = statFd(fd);
  if (!status || !status->isRegular()) return false;
  if (DatalessPredicate::isDataless(*status, candidate.path)) return false;
  return status->device == candidate.device && status->inode == candidate.inode &&
         status->size == candidate.logicalSize && status->changed.seconds == candidate.changedSec &&
         status->changed.nanoseconds == candidate.changedNsec;
}

UniqueFd DuplicateComparer::openCandidate(const ReviewCandidate& candidate) {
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
      if (!cached.cached(offset / chunkBytes)) dropRange(fd.get(), offset, static_cast<int64_t>(length));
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
    if (file.sharedWith.empty()) file.privateBytes = privateBytesOf(file);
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
// Copies sampled by one task of a size group.
constexpr size_t kSampleSlice = 16;
// Copies of at least this size are read in large chunks, and their regions
// compared by several workers at once where the disk serves reads together
// or the page cache holds them.
constexpr int64_t kLargeFile = 64 * 1'048'576;
constexpr size_t kLargeChunk = 4 * kChunk;
constexpr int64_t kSmallestRegion = 64 * 1'048'576;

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
// that reads a region of it (pread keeps no position).
struct OpenCopy {
  const Unit* unit = nullptr;
  const ReviewCandidate* candidate = nullptr;
  UniqueFd fd;
  CachedChunks chunks;
};

// Opens the first member of each unit, learns which chunks were cached
// before (the sample's count as not), and keeps those still the files the
// walk measured.
std::vector<OpenCopy> openCopies(const DuplicateComparer& comparer, const RunShared& shared, int64_t size,
                                 std::span<const Unit* const> units) {
  std::vector<OpenCopy> copies;
  copies.reserve(units.size());
  const std::vector<Region> sampled = sampleRegions(size, comparer.options.sampleBytes);
  for (const Unit* unit : units) {
    const ReviewCandidate& candidate = comparer.member(unit->members.front());
    UniqueFd fd = DuplicateComparer::openCandidate(candidate);
    if (!fd) continue;
    OpenCopy copy{unit, &candidate, std::move(fd), {}};
    copy.chunks = CachedChunks(copy.fd.get(), size);
    const SampleMark mark = shared.marks[unit->members.front()];
    for (size_t i = 0; i < sampled.size(); ++i)
      if (mark & (1u << i)) copy.chunks.markNotCached(sampled[i].offset, sampled[i].length);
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
    // sequential runs.
    const size_t wanted = begin > 0 || end - begin >= kLargeFile ? kLargeChunk : kChunk;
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
  // One chunk of a copy into `into`; false (and the copy is done, unread)
  // when it cannot be read.
  bool readChunk(size_t index, int64_t offset, size_t length, uint8_t* into) {
    if (comparer_.stop.stop_requested()) throw CleanerError::operationCancelled();
    OpenCopy& copy = (*copies_)[index];
    const int64_t firstChunk = offset / CachedChunks::kChunk;
    const int64_t endChunk = (offset + static_cast<int64_t>(length) + CachedChunks::kChunk - 1) / CachedChunks::kChunk;
    bool cached = true;
    for (int64_t c = firstChunk; cached && c < endChunk; ++c) cached = copy.chunks.cached(c);
    bool read = false;
    {
      std::unique_lock<std::mutex> turn;
      if (!cached) turn = shared_.pacing.turn(copy.candidate->device);
      read = readRegion(copy.fd.get(), offset, length, into);
    }
    if (!cached) copy.chunks.dropBetween(copy.fd.get(), firstChunk, endChunk);
    if (!read) {
      outcome_.labels[index] = -1;
      return false;
    }
    outcome_.bytesRead += length;
    return true;
  }

  void compareRow(size_t c, int64_t offset, size_t length) {
    uint8_t* first = buffers_.first.data();
    uint8_t* other = buffers_.other.data();
    std::vector<size_t> copies = std::move(classes_[c]);
    while (!copies.empty() && !readChunk(copies.front(), offset, length, first)) copies.erase(copies.begin());
    classes_[c].clear();
    if (copies.size() < 2) {
      classes_[c] = std::move(copies);
      return;
    }
    std::vector<size_t> same{copies.front()};
    std::vector<std::pair<ContentHash::Value, size_t>> differing;
    for (size_t i = 1; i < copies.size(); ++i) {
      if (!readChunk(copies[i], offset, length, other)) continue;
      if (std::memcmp(first, other, length) == 0) {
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
std::vector<std::vector<Unit>> classesOf(std::vector<OpenCopy>& copies, const std::vector<std::vector<int>>& labels) {
  std::vector<std::pair<std::vector<int>, size_t>> keyed;
  for (size_t i = 0; i < copies.size(); ++i) {
    std::vector<int> key;
    bool readable = copies[i].fd.get() >= 0;
    for (const std::vector<int>& range : labels) {
      readable = readable && range[i] >= 0;
      key.push_back(range[i]);
    }
    if (readable && DuplicateComparer::isSameFile(copies[i].fd.get(), *copies[i].candidate))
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
void closeCopies(std::vector<OpenCopy>& copies) {
  for (OpenCopy& copy : copies) {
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
  // File by file: round 0 hashes every copy's middle, round 1 the rest of
  // the copies whose middles pair up; `active` holds the copies of the round.
  int round = 0;
  std::vector<size_t> active;
  std::vector<DuplicateComparer::FullHash> hashes;  // by unit, round 0
  std::vector<DuplicateComparer::FullHash> rest;    // by unit, round 1
  std::atomic<size_t> tasksLeft{0};
  std::atomic<bool> abandoned{false};   // a region found every copy different
  std::atomic<bool> incomplete{false};  // the deadline came first
  std::atomic<uint64_t> bytesRead{0};

  size_t taskCount() const {
    return way == Way::byFile ? (active.size() + kFilesPerTask - 1) / kFilesPerTask : regions.size();
  }
};

using ByteRange = DuplicateComparer::ByteRange;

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

std::vector<ByteRange> restOf(int64_t size) {
  const std::vector<ByteRange> middle = middleOf(size);
  if (middle.front().length == size) return {};
  const int64_t end = middle.front().offset + middle.front().length;
  return {ByteRange{0, middle.front().offset}, ByteRange{end, size - end}};
}

int64_t lengthOf(const std::vector<ByteRange>& ranges) {
  int64_t total = 0;
  for (const ByteRange& range : ranges) total += range.length;
  return total;
}

struct EntryResult {
  bool confirmed = false;  // false: skipped, or not finished in time
  std::vector<DuplicateGroup> groups;
};

}  // namespace

DuplicateReport DuplicateComparer::run() const {
  const std::vector<ReviewCandidate>& all = candidates.walk.candidates;
  auto checkCancel = [&] {
    if (stop.stop_requested()) throw CleanerError::operationCancelled();
  };

  // Grouping: indices of the candidates that take part, by size, walk order kept.
  std::vector<uint32_t> order;
  for (size_t i = 0; i < all.size(); ++i)
    if (!all[i].isPackage && all[i].logicalSize >= options.minimumBytes) order.push_back(static_cast<uint32_t>(i));
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return all[a].logicalSize < all[b].logicalSize; });

  int64_t cloneCopies = 0;
  int64_t extraHardLinks = 0;
  std::vector<SizedUnits> sampleList;
  for (size_t begin = 0; begin < order.size();) {
    size_t end = begin + 1;
    while (end < order.size() && all[order[end]].logicalSize == all[order[begin]].logicalSize) ++end;
    if (end - begin >= 2) {
      Units units = makeUnits(std::span<const uint32_t>(order.data() + begin, end - begin));
      cloneCopies += units.cloneCopies;
      extraHardLinks += units.extraHardLinks;
      if (units.units.size() >= 2) sampleList.push_back({all[order[begin]].logicalSize, std::move(units.units)});
    }
    begin = end;
  }
  std::vector<uint32_t>().swap(order);
  std::stable_sort(sampleList.begin(), sampleList.end(), [](const SizedUnits& a, const SizedUnits& b) {
    const double x = static_cast<double>(a.units.size() - 1) * static_cast<double>(a.size);
    const double y = static_cast<double>(b.units.size() - 1) * static_cast<double>(b.size);
    if (x != y) return x > y;
    return a.size > b.size;
  });

  const uint64_t compareDeadline = ReviewTier::deadlineAfter(options.compareBudget, clock);
  const uint64_t sampleDeadline = ReviewTier::deadlineAfter(options.compareBudget * 0.5, clock);
  RunShared shared;
  shared.marks.assign(all.size(), 0);
  auto reportProgress = [&](const std::string& path) {
    if (!progress) return;
    std::lock_guard guard(shared.progressLock);
    const double budget = options.compareBudget;
    const double left = secondsLeft(compareDeadline, clock());
    const double fraction = std::clamp((budget - left) / std::max(0.001, budget), 0.0, 1.0);
    progress(ReviewProgress{ReviewProgress::Stage::comparing,
                            static_cast<uint64_t>(std::max<int64_t>(shared.compared.load(), 0)), path, fraction});
  };
  auto workersFor = [&](size_t entries) {
    return walkWorkerCount(std::min(kMostWorkers, processors), processors, entries);
  };
  // Drops the pages a sample brought in, for a file that leaves the comparison
  // without its full read.
  auto dropSampleOf = [&](const Unit& unit) {
    const uint32_t index = unit.members.front();
    if (!shared.marks[index]) return;
    if (UniqueFd fd = openCandidate(member(index)))
      dropSampled(fd.get(), clampedSize(member(index).logicalSize), options.sampleBytes, shared.marks[index]);
  };

  // Sample stage: the workers take size groups in turn, a group of many
  // copies in slices of copies so that every worker helps with it. The first
  // slice of a group to start decides whether it is sampled at all: once one
  // finds the sample deadline passed, the stage ends there and the groups
  // not started yet are dropped; those started are sampled to their end.
  using Buckets = std::vector<std::pair<Sha256Digest, std::vector<Unit>>>;
  struct SampleGroup {
    std::atomic<int> state{0};  // 0: not started, 1: sampled, 2: left out
    std::vector<std::optional<Sha256Digest>> digests;
  };
  struct SampleTask {
    size_t group = 0;
    size_t begin = 0;
    size_t end = 0;
    bool inPlaceOrder = false;  // a disk whose reads go one at a time: the whole group in the order it passes the files
  };
  std::deque<SampleGroup> sampleGroups(sampleList.size());
  std::vector<SampleTask> sampleTasks;
  for (size_t g = 0; g < sampleList.size(); ++g) {
    const std::vector<Unit>& units = sampleList[g].units;
    sampleGroups[g].digests.resize(units.size());
    const bool inPlaceOrder =
        units.size() <= kMostSideBySide && std::any_of(units.begin(), units.end(), [&](const Unit& unit) {
          return shared.pacing.oneAtATime(member(unit.members.front()).device);
        });
    const size_t slice = inPlaceOrder ? units.size() : kSampleSlice;
    for (size_t begin = 0; begin < units.size(); begin += slice)
      sampleTasks.push_back(SampleTask{g, begin, std::min(units.size(), begin + slice), inPlaceOrder});
  }
  std::atomic<size_t> nextSample{0};
  std::atomic<bool> sampleCut{false};
  BuffersByWorker buffersByWorker;
  runConcurrently(workersFor(sampleTasks.size()), [&](int worker) {
    WorkerBuffers& buffers = buffersByWorker.of(worker);
    while (true) {
      const size_t index = nextSample.fetch_add(1);
      if (index >= sampleTasks.size()) break;
      checkCancel();
      const SampleTask& task = sampleTasks[index];
      SampleGroup& group = sampleGroups[task.group];
      const std::vector<Unit>& units = sampleList[task.group].units;
      int state = group.state.load();
      if (state == 0) {
        const int decided = sampleCut.load() || clock() >= sampleDeadline ? 2 : 1;
        if (group.state.compare_exchange_strong(state, decided)) {
          state = decided;
          if (decided == 2)
            sampleCut = true;
          else
            reportProgress(member(units.front().members.front()).path);
        }
      }
      if (state != 1) continue;
      const size_t count = task.end - task.begin;
      std::vector<UniqueFd> opened(count);
      std::vector<size_t> readOrder(count);
      std::iota(readOrder.begin(), readOrder.end(), task.begin);
      if (task.inPlaceOrder) {
        // A disk whose reads go one at a time is read in the order it passes the files.
        std::vector<std::pair<uint64_t, uint64_t>> place(count);
        for (size_t i = 0; i < count; ++i) {
          const ReviewCandidate& first = member(units[task.begin + i].members.front());
          opened[i] = openCandidate(first);
          if (opened[i]) place[i] = {first.device, physicalOffsetOf(opened[i].get(), 0).value_or(0)};
        }
        std::stable_sort(readOrder.begin(), readOrder.end(),
                         [&](size_t a, size_t b) { return place[a - task.begin] < place[b - task.begin]; });
      }
      for (size_t i : readOrder) {
        checkCancel();
        const uint32_t first = units[i].members.front();
        UniqueFd fd = opened[i - task.begin] ? std::move(opened[i - task.begin]) : openCandidate(member(first));
        if (!fd) continue;
        group.digests[i] = sampleOfOpen(fd.get(), member(first), options.sampleBytes, buffers.first,
                                        shared.marks[first], &shared.pacing, clock);
        if (group.digests[i]) ++shared.compared;
      }
    }
  });
  std::vector<std::optional<Buckets>> sampled(sampleList.size());
  for (size_t g = 0; g < sampleList.size(); ++g) {
    if (sampleGroups[g].state.load() != 1) continue;
    SizedUnits& entry = sampleList[g];
    const std::vector<std::optional<Sha256Digest>>& digests = sampleGroups[g].digests;
    Buckets buckets;
    for (size_t i = 0; i < entry.units.size(); ++i) {
      if (!digests[i]) continue;
      auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto& b) { return b.first == *digests[i]; });
      if (it == buckets.end()) it = buckets.insert(buckets.end(), {*digests[i], {}});
      it->second.push_back(std::move(entry.units[i]));
    }
    for (auto& [digest, units] : buckets)
      if (units.size() < 2) dropSampleOf(units.front());
    std::erase_if(buckets, [](const auto& bucket) { return bucket.second.size() < 2; });
    sampled[g] = std::move(buckets);
  }
  std::deque<SampleGroup>().swap(sampleGroups);
  bool truncated = candidates.walk.truncated || sampleCut.load();
  std::vector<FullEntry> fullList;
  for (size_t i = 0; i < sampleList.size(); ++i)
    if (sampled[i])
      for (auto& [digest, units] : *sampled[i]) fullList.push_back({sampleList[i].size, digest, std::move(units)});
  std::vector<SizedUnits>().swap(sampleList);
  std::vector<std::optional<Buckets>>().swap(sampled);

  struct Scored {
    double score = 0;
    size_t index = 0;
  };
  std::vector<Scored> scored;
  for (size_t i = 0; i < fullList.size(); ++i) {
    const double s = static_cast<double>(savingsEstimate(fullList[i].units));
    const double cost =
        std::max(1.0, static_cast<double>(fullList[i].size) * static_cast<double>(fullList[i].units.size()));
    scored.push_back({s * std::sqrt(s) / cost, i});
  }
  std::stable_sort(scored.begin(), scored.end(), [&](const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    return fullList[a.index].size > fullList[b.index].size;
  });

  // Full stage. Workers start entries in score order when the shared
  // read-rate forecast says they can finish in the time left; a big entry's
  // tasks go to a queue that idle workers serve before they start another.
  // Entries are settled in score order whatever order they finish in, so the
  // group cap counts exactly the groups of the entries before: an entry read
  // while the cap was being reached leaves its groups unconfirmed.
  const std::vector<std::string> preferred = ExactDuplicates::preferredKeepFolders(candidates.scope);
  const int fullWorkers = [&] {
    size_t tasks = 0;
    for (const FullEntry& entry : fullList) {
      if (entry.units.size() > kMostSideBySide)
        tasks += (entry.units.size() + kFilesPerTask - 1) / kFilesPerTask;
      else if (clampedSize(entry.size) >= kLargeFile)
        tasks += static_cast<size_t>(clampedSize(entry.size) / kSmallestRegion) + 1;
      else
        ++tasks;
    }
    return workersFor(tasks);
  }();
  std::mutex resultLock;
  std::vector<std::optional<EntryResult>> results(scored.size());
  size_t settled = 0;
  int64_t settledGroups = 0;
  std::vector<DuplicateGroup> groups;
  uint64_t unconfirmed = 0;
  std::atomic<bool> capReached{options.maximumGroups <= 0};
  std::atomic<double> rate{kInitialRate};
  std::atomic<size_t> nextFull{0};
  std::mutex queueLock;
  std::deque<std::pair<std::shared_ptr<EntryJob>, size_t>> queue;

  auto settle = [&](size_t at, EntryResult result) {
    std::lock_guard guard(resultLock);
    results[at] = std::move(result);
    while (settled < results.size() && results[settled]) {
      EntryResult& next = *results[settled];
      const FullEntry& entry = fullList[scored[settled].index];
      if (!next.confirmed || settledGroups >= options.maximumGroups) {
        unconfirmed = saturatingAdd(unconfirmed, savingsEstimate(entry.units));
        truncated = true;
      } else {
        settledGroups += static_cast<int64_t>(next.groups.size());
        for (DuplicateGroup& group : next.groups) groups.push_back(std::move(group));
        if (settledGroups >= options.maximumGroups) capReached = true;
      }
      results[settled]->groups.clear();
      ++settled;
    }
  };
  auto leaveUnconfirmed = [&](size_t at) {
    for (const Unit& unit : fullList[scored[at].index].units) dropSampleOf(unit);
    settle(at, EntryResult{});
  };
  auto measureRate = [&](const EntryJob& job) {
    const double elapsed = static_cast<double>(clock() - job.startedAt) / 1e9;
    if (elapsed > kShortestMeasurement)
      rate = std::max(static_cast<double>(job.bytesRead.load()) / elapsed, kRateFloor);
  };

  // The classes of equal copies among those a hash paired: each compared
  // with the first of its pile, up to kMostSideBySide at a time.
  auto confirmPiles = [&](const FullEntry& entry, std::vector<std::vector<const Unit*>> piles, WorkerBuffers& buffers,
                          EntryJob& job) -> std::optional<std::vector<std::vector<Unit>>> {
    std::vector<std::vector<Unit>> classes;
    RangeComparer comparer(*this, shared, buffers);
    const int64_t n = clampedSize(entry.size);
    for (const std::vector<const Unit*>& pile : piles) {
      std::vector<Unit> equal;
      for (size_t at = 1; at < pile.size(); at += kMostSideBySide - 1) {
        std::vector<const Unit*> batch{pile.front()};
        for (size_t i = at; i < std::min(pile.size(), at + kMostSideBySide - 1); ++i) batch.push_back(pile[i]);
        std::vector<OpenCopy> copies = openCopies(*this, shared, n, batch);
        if (copies.empty() || copies.front().unit != pile.front()) {
          closeCopies(copies);
          break;  // the first is gone: this pile has nothing to compare with
        }
        std::vector<size_t> readOrder(copies.size());
        std::iota(readOrder.begin(), readOrder.end(), size_t{0});
        RangeComparer::Outcome outcome = comparer.compare(copies, readOrder, 0, n, compareDeadline);
        job.bytesRead += outcome.bytesRead;
        if (!outcome.complete) {
          closeCopies(copies);
          return std::nullopt;
        }
        std::vector<std::vector<Unit>> found = classesOf(copies, {outcome.labels});
        closeCopies(copies);
        for (std::vector<Unit>& members : found) {
          if (!(members.front() == *pile.front())) continue;  // paired by the hash alone
          if (equal.empty()) equal.push_back(members.front());
          equal.insert(equal.end(), members.begin() + 1, members.end());
        }
      }
      if (equal.size() >= 2) classes.push_back(std::move(equal));
    }
    return classes;
  };

  auto finish = [&](EntryJob& job, WorkerBuffers& buffers) {
    const FullEntry& entry = *job.entry;
    std::optional<std::vector<std::vector<Unit>>> classes;
    if (job.way == EntryJob::Way::byFile) {
      for (const Unit& unit : entry.units) dropSampleOf(unit);
      bool complete = !job.incomplete;
      using Key = std::pair<ContentHash::Value, ContentHash::Value>;
      std::vector<std::pair<Key, const Unit*>> hashed;
      for (size_t i : job.active) {
        const DuplicateComparer::FullHash& middle = job.hashes[i];
        const DuplicateComparer::FullHash rest =
            job.round == 0 ? DuplicateComparer::FullHash{ReadOutcome::digest, {}} : job.rest[i];
        if (middle.outcome == ReadOutcome::outOfTime || rest.outcome == ReadOutcome::outOfTime) complete = false;
        if (middle.outcome == ReadOutcome::digest && rest.outcome == ReadOutcome::digest)
          hashed.emplace_back(Key{middle.hash, rest.hash}, &entry.units[i]);
      }
      if (complete) {
        std::stable_sort(hashed.begin(), hashed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::vector<const Unit*>> piles;
        for (size_t at = 0; at < hashed.size();) {
          size_t to = at + 1;
          while (to < hashed.size() && hashed[to].first == hashed[at].first) ++to;
          if (to - at >= 2) {
            piles.emplace_back();
            for (size_t i = at; i < to; ++i) piles.back().push_back(hashed[i].second);
          }
          at = to;
        }
        classes = confirmPiles(entry, std::move(piles), buffers, job);
      }
    } else {
      if (!job.incomplete) classes = classesOf(job.copies, job.labels);
      closeCopies(job.copies);
    }
    measureRate(job);
    EntryResult result;
    if (classes) {
      result.confirmed = true;
      for (const std::vector<Unit>& units : *classes)
        if (std::optional<DuplicateGroup> group = makeGroup(groupId(entry.sample, units), entry.size, units, preferred))
          result.groups.push_back(std::move(*group));
    }
    settle(job.order, std::move(result));
  };

  auto runTask = [&](EntryJob& job, size_t task, int worker) {
    const FullEntry& entry = *job.entry;
    if (job.way == EntryJob::Way::byFile) {
      WorkerBuffers& buffers = buffersByWorker.of(worker);
      const int64_t n = clampedSize(entry.size);
      const std::vector<ByteRange> ranges = job.round == 0 ? middleOf(n) : restOf(n);
      std::vector<DuplicateComparer::FullHash>& hashes = job.round == 0 ? job.hashes : job.rest;
      for (size_t k = task * kFilesPerTask; k < std::min(job.active.size(), (task + 1) * kFilesPerTask); ++k) {
        if (job.incomplete) break;
        checkCancel();
        const size_t i = job.active[k];
        hashes[i] = rangesHash(member(entry.units[i].members.front()), ranges, compareDeadline, buffers.first);
        if (hashes[i].outcome == ReadOutcome::outOfTime) job.incomplete = true;
        if (hashes[i].outcome == ReadOutcome::digest) job.bytesRead += static_cast<uint64_t>(lengthOf(ranges));
      }
      return;
    }
    const Region region = job.regions[task];
    WorkerBuffers& buffers = buffersByWorker.of(worker, clampedSize(entry.size) >= kLargeFile ? kLargeChunk : kChunk);
    RangeComparer comparer(*this, shared, buffers);
    RangeComparer::Outcome outcome = comparer.compare(job.copies, job.readOrder, region.offset,
                                                      region.offset + region.length, compareDeadline, &job.abandoned);
    job.bytesRead += outcome.bytesRead;
    if (!outcome.complete) job.incomplete = true;
    std::vector<int> counts(outcome.labels.size(), 0);
    bool anyPair = false;
    for (int label : outcome.labels)
      if (label >= 0 && ++counts[static_cast<size_t>(label)] >= 2) anyPair = true;
    if (!anyPair) job.abandoned = true;  // no two copies agree here: the other regions need not be read
    job.labels[task] = std::move(outcome.labels);
  };

  auto enqueue = [&](const std::shared_ptr<EntryJob>& job) {
    job->tasksLeft = job->taskCount();
    std::lock_guard guard(queueLock);
    for (size_t task = 0; task < job->taskCount(); ++task) queue.emplace_back(job, task);
  };

  // After the last task of a round: the copies of a group of very many whose
  // middles pair up are read on; the others are done.
  auto afterRound = [&](const std::shared_ptr<EntryJob>& job, WorkerBuffers& buffers) {
    const int64_t n = clampedSize(job->entry->size);
    if (job->way == EntryJob::Way::byFile && job->round == 0 && !job->incomplete && !restOf(n).empty()) {
      std::vector<std::pair<ContentHash::Value, size_t>> middles;
      for (size_t i : job->active)
        if (job->hashes[i].outcome == ReadOutcome::digest) middles.emplace_back(job->hashes[i].hash, i);
      std::stable_sort(middles.begin(), middles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<size_t> paired;
      for (size_t at = 0; at < middles.size();) {
        size_t to = at + 1;
        while (to < middles.size() && middles[to].first == middles[at].first) ++to;
        if (to - at >= 2)
          for (size_t i = at; i < to; ++i) paired.push_back(middles[i].second);
        at = to;
      }
      job->round = 1;
      job->rest.resize(job->entry->units.size());
      job->active = std::move(paired);
      if (!job->active.empty()) {
        std::sort(job->active.begin(), job->active.end());
        enqueue(job);
        return;
      }
    }
    finish(*job, buffers);
  };

  // Starts the entry at `at` in score order, or leaves it unconfirmed.
  auto start = [&](size_t at) {
    const FullEntry& entry = fullList[scored[at].index];
    const double left = secondsLeft(compareDeadline, clock());
    const double bytes = static_cast<double>(entry.size) * static_cast<double>(entry.units.size());
    if (capReached.load() || left <= 0 || left < bytes / rate.load()) {
      leaveUnconfirmed(at);
      return;
    }
    reportProgress(member(entry.units.front().members.front()).path);
    auto job = std::make_shared<EntryJob>();
    job->order = at;
    job->entry = &entry;
    job->startedAt = clock();
    const int64_t n = clampedSize(entry.size);
    if (entry.units.size() > kMostSideBySide) {
      job->way = EntryJob::Way::byFile;
      job->hashes.resize(entry.units.size());
      job->active.resize(entry.units.size());
      std::iota(job->active.begin(), job->active.end(), size_t{0});
    } else {
      std::vector<const Unit*> units;
      for (const Unit& unit : entry.units) units.push_back(&unit);
      job->copies = openCopies(*this, shared, n, units);
      job->readOrder.resize(job->copies.size());
      std::iota(job->readOrder.begin(), job->readOrder.end(), size_t{0});
      bool together = true;
      bool cached = true;
      for (const OpenCopy& copy : job->copies) {
        together = together && !shared.pacing.oneAtATime(copy.candidate->device);
        cached = cached && copy.chunks.allCached();
      }
      if (!together && job->readOrder.size() >= 3) {
        // A disk whose reads go one at a time is read in the order it passes the
        // copies; the first stays first, the others are compared against it.
        std::vector<std::pair<uint64_t, uint64_t>> place(job->copies.size());
        for (size_t i = 0; i < job->copies.size(); ++i)
          place[i] = {job->copies[i].candidate->device, physicalOffsetOf(job->copies[i].fd.get(), 0).value_or(0)};
        std::stable_sort(job->readOrder.begin() + 1, job->readOrder.end(),
                         [&](size_t a, size_t b) { return place[a] < place[b]; });
      }
      int64_t regions = 1;
      if (n >= kLargeFile && fullWorkers > 1 && (together || cached))
        regions = std::clamp<int64_t>(n / kSmallestRegion, 1, 4 * static_cast<int64_t>(fullWorkers));
      job->way = regions > 1 ? EntryJob::Way::regions : EntryJob::Way::sideBySide;
      const int64_t step = (n / regions + static_cast<int64_t>(kLargeChunk) - 1) / static_cast<int64_t>(kLargeChunk) *
                           static_cast<int64_t>(kLargeChunk);
      for (int64_t offset = 0; offset < n || job->regions.empty(); offset += step)
        job->regions.push_back(Region{offset, std::min(step, n - offset)});
      job->labels.resize(job->regions.size());
    }
    enqueue(job);
  };

  runConcurrently(fullWorkers, [&](int worker) {
    while (true) {
      checkCancel();
      std::optional<std::pair<std::shared_ptr<EntryJob>, size_t>> task;
      {
        std::lock_guard guard(queueLock);
        if (!queue.empty()) {
          task = std::move(queue.front());
          queue.pop_front();
        }
      }
      if (task) {
        EntryJob& job = *task->first;
        runTask(job, task->second, worker);
        if (--job.tasksLeft == 0) afterRound(task->first, buffersByWorker.of(worker));
        continue;
      }
      const size_t next = nextFull.fetch_add(1);
      if (next >= scored.size()) break;
      start(next);
    }
  });
  checkCancel();

  ExactDuplicates::orderGroups(groups);
  DuplicateReport report;
  report.groups = std::move(groups);
  report.scope = candidates.scope;
  report.scannedCount = candidates.walk.nodeCount;
  report.comparedFiles = shared.compared.load();
  report.cloneCopiesIgnored = cloneCopies;
  report.hardLinksIgnored = extraHardLinks;
  report.truncated = truncated;
  report.unconfirmedBytes = unconfirmed;
  report.datalessSkipped = candidates.walk.datalessSkipped;
  report.warnings = candidates.walk.warnings;
  const double ms = Date::now().secondsSince(candidates.started) * 1000.0;
  report.durationMs = ms > 0 ? static_cast<uint64_t>(ms) : 0;
  return report;
}

}  // namespace bm
