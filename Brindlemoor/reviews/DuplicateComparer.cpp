#include "reviews/DuplicateComparer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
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

// Reads exactly `length` bytes at `offset` into `into`; false when a read
// fails or the file ends early.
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

DuplicateComparer::FullDigest DuplicateComparer::fullDigest(const ReviewCandidate& candidate, uint64_t deadline,
                                                            std::span<uint8_t> buffer) const {
  UniqueFd fd = openCandidate(candidate);
  if (!fd) return {};
  Sha256 digest;
  const int64_t n = clampedSize(candidate.logicalSize);
  const CachedChunks cached(fd.get(), n);
  constexpr auto chunkBytes = static_cast<int64_t>(kChunk);
  int64_t offset = 0;
  for (uint64_t chunk = 1; offset < n; ++chunk) {
    if (chunk % 64 == 0 && clock() >= deadline) return {ReadOutcome::outOfTime, {}};
    if (stop.stop_requested()) return {};  // every chunk: a Stop ends the read within milliseconds
    const int64_t length = std::min<int64_t>(n - offset, chunkBytes);
    const bool read = digestRegion(fd.get(), offset, length, digest, buffer);
    if (!cached.cached(offset / chunkBytes)) dropRange(fd.get(), offset, length);
    if (!read) return {};
    offset += length;
  }
  if (!isSameFile(fd.get(), candidate)) return {};
  return {ReadOutcome::digest, digest.finish()};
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

std::optional<DuplicateGroup> DuplicateComparer::makeGroup(const Sha256Digest& digest, uint64_t size,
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
  std::stable_sort(files.begin(), files.end(), [&](const DuplicateFile& a, const DuplicateFile& b) {
    const bool aKeep = a.path == group.suggestedKeep;
    const bool bKeep = b.path == group.suggestedKeep;
    if (aKeep != bKeep) return aKeep;
    if (a.born != b.born) return a.born < b.born;
    return a.path < b.path;
  });
  group.files = std::move(files);
  group.id = hexText(digest);
  group.size = size;
  if (group.extraCopies().empty()) return std::nullopt;
  return group;
}

namespace {

using Unit = DuplicateComparer::Unit;
using Buckets = std::vector<std::pair<Sha256Digest, std::vector<Unit>>>;

constexpr int kMostWorkers = 8;
// More copies than this are confirmed one after another by their digests:
// side by side, each holds a descriptor for the whole read.
constexpr size_t kMostSideBySide = 64;

void addToBucket(Buckets& buckets, const Sha256Digest& digest, Unit unit) {
  auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto& b) { return b.first == digest; });
  if (it == buckets.end()) {
    buckets.push_back({digest, {}});
    it = buckets.end() - 1;
  }
  it->second.push_back(std::move(unit));
}

// What one run shares between its workers.
struct RunShared {
  std::vector<SampleMark> marks;  // by candidate index, written once by the worker that sampled it
  ReadPacing pacing;
  std::mutex progressLock;
  std::atomic<int64_t> compared{0};
};

// The two 1 MiB buffers of one worker, kept through both stages. Their pages
// are made in one call rather than one fault at a time (a fault costs a few
// microseconds, more on a virtual machine), and never cleared: the reads fill
// them.
class WorkerBuffers {
 public:
  WorkerBuffers() {
    void* made = ::mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (made == MAP_FAILED) throw std::bad_alloc();
    bytes_ = static_cast<uint8_t*>(made);
    first = std::span<uint8_t>(bytes_, kChunk);
    other = std::span<uint8_t>(bytes_ + kChunk, kChunk);
  }
  ~WorkerBuffers() { ::munmap(bytes_, 2 * kChunk); }
  WorkerBuffers(const WorkerBuffers&) = delete;
  WorkerBuffers& operator=(const WorkerBuffers&) = delete;

  std::span<uint8_t> first;
  std::span<uint8_t> other;

 private:
  uint8_t* bytes_ = nullptr;
};

// The buffers of each worker, made by the worker when it first needs them.
class BuffersByWorker {
 public:
  WorkerBuffers& of(int worker) {
    std::unique_ptr<WorkerBuffers>& made = byWorker_.at(static_cast<size_t>(worker));
    if (!made) made = std::make_unique<WorkerBuffers>();
    return *made;
  }

 private:
  std::array<std::unique_ptr<WorkerBuffers>, kMostWorkers> byWorker_;
};

// The copies of one entry read side by side, 1 MiB at a time: every copy is
// compared with the first of its class byte for byte; a copy that differs
// starts a class of its own (its digest goes on from the class's state so
// far), a copy alone in its class leaves the comparison. Only the first copy
// of each class is hashed, for the group's id. Each copy's identity is
// checked when it is opened and again after its last read.
class SideBySide {
 public:
  struct Outcome {
    bool complete = true;  // false: the deadline came first
    uint64_t bytesRead = 0;
    Buckets buckets;  // classes of two or more copies
  };

  SideBySide(const DuplicateComparer& comparer, RunShared& shared, WorkerBuffers& buffers)
      : comparer_(comparer), shared_(shared), buffers_(buffers) {}

  Outcome confirm(uint64_t size, const std::vector<Unit>& units, uint64_t deadline) {
    Outcome outcome;
    const int64_t n = clampedSize(size);
    size_ = n;
    copies_.clear();
    copies_.reserve(units.size());
    Class all;
    for (const Unit& unit : units) {
      const ReviewCandidate& candidate = comparer_.member(unit.members.front());
      UniqueFd fd = DuplicateComparer::openCandidate(candidate);
      if (!fd) continue;
      Copy copy;
      copy.unit = &unit;
      copy.candidate = &candidate;
      copy.fd = std::move(fd);
      copy.chunks = CachedChunks(copy.fd.get(), n);
      applySampleMark(copy, shared_.marks[unit.members.front()]);
      all.copies.push_back(copies_.size());
      copies_.push_back(std::move(copy));
    }
    orderForTheDisk(all.copies);
    classes_.clear();
    classes_.push_back(std::move(all));

    constexpr auto chunkBytes = static_cast<int64_t>(kChunk);
    for (int64_t offset = 0; offset < n; offset += chunkBytes) {
      dropSingles();
      if (classes_.empty()) break;
      if (comparer_.clock() >= deadline) {
        outcome.complete = false;
        break;
      }
      const auto length = static_cast<size_t>(std::min<int64_t>(n - offset, chunkBytes));
      for (size_t c = 0; c < classes_.size(); ++c) {
        if (classes_[c].copies.size() < 2) continue;
        compareRow(c, offset, length, outcome.bytesRead);
      }
    }
    dropSingles();
    if (!outcome.complete) {
      for (Copy& copy : copies_)
        if (copy.fd) leave(copy, 0);
      return outcome;
    }
    for (Class& group : classes_) {
      std::vector<Unit> kept;
      for (size_t index : group.copies) {
        Copy& copy = copies_[index];
        const bool same = DuplicateComparer::isSameFile(copy.fd.get(), *copy.candidate);
        leave(copy, copy.nextChunk);
        if (same) kept.push_back(*copy.unit);
      }
      if (kept.size() >= 2) outcome.buckets.push_back({group.digest.finish(), std::move(kept)});
    }
    return outcome;
  }

 private:
  struct Copy {
    const Unit* unit = nullptr;
    const ReviewCandidate* candidate = nullptr;
    UniqueFd fd;
    CachedChunks chunks;
    int64_t nextChunk = 0;  // the chunks before it were read (and dropped when they were brought in)
  };
  struct Class {
    std::vector<size_t> copies;  // indices into copies_, the first is compared against
    Sha256 digest;               // of the first copy's bytes so far
  };

  void applySampleMark(Copy& copy, SampleMark mark) const {
    const std::vector<Region> regions = sampleRegions(size_, comparer_.options.sampleBytes);
    for (size_t i = 0; i < regions.size(); ++i)
      if (mark & (1u << i)) copy.chunks.markNotCached(regions[i].offset, regions[i].length);
  }

  // On a disk whose reads go one at a time, the copies are read in the order
  // the disk passes them.
  void orderForTheDisk(std::vector<size_t>& order) {
    bool anyOneAtATime = false;
    for (size_t index : order)
      anyOneAtATime = anyOneAtATime || shared_.pacing.oneAtATime(copies_[index].candidate->device);
    if (!anyOneAtATime || order.size() < 3) return;
    std::vector<std::pair<uint64_t, uint64_t>> place(copies_.size());
    for (size_t index : order)
      place[index] = {copies_[index].candidate->device, physicalOffsetOf(copies_[index].fd.get(), 0).value_or(0)};
    // The first copy stays first: the others are compared against it.
    std::stable_sort(order.begin() + 1, order.end(), [&](size_t a, size_t b) { return place[a] < place[b]; });
  }

  // One chunk of copy `index` into `into`; false (and the copy leaves) when
  // it cannot be read.
  bool readChunk(size_t index, int64_t offset, size_t length, uint8_t* into, uint64_t& bytesRead) {
    if (comparer_.stop.stop_requested()) throw CleanerError::operationCancelled();
    Copy& copy = copies_[index];
    const int64_t chunk = offset / static_cast<int64_t>(kChunk);
    const bool cached = copy.chunks.cached(chunk);
    bool read = false;
    {
      std::unique_lock<std::mutex> turn;
      if (!cached) turn = shared_.pacing.turn(copy.candidate->device);
      read = readRegion(copy.fd.get(), offset, length, into);
    }
    if (!cached) dropRange(copy.fd.get(), offset, static_cast<int64_t>(length));
    copy.nextChunk = chunk + 1;
    if (!read) {
      leave(copy, chunk);
      return false;
    }
    bytesRead += length;
    return true;
  }

  void compareRow(size_t c, int64_t offset, size_t length, uint64_t& bytesRead) {
    uint8_t* first = buffers_.first.data();
    uint8_t* other = buffers_.other.data();
    std::vector<size_t>& copies = classes_[c].copies;
    while (!copies.empty() && !readChunk(copies.front(), offset, length, first, bytesRead))
      copies.erase(copies.begin());
    if (copies.size() < 2) return;
    std::vector<size_t> same{copies.front()};
    std::vector<size_t> differing;
    for (size_t i = 1; i < copies.size(); ++i) {
      if (!readChunk(copies[i], offset, length, other, bytesRead)) continue;
      (std::memcmp(first, other, length) == 0 ? same : differing).push_back(copies[i]);
    }
    classes_[c].copies = std::move(same);
    if (!differing.empty()) {
      // The differing copies agreed with this class so far: their digest goes
      // on from its state before this chunk. They are compared among
      // themselves when the row reaches their class.
      Class split{std::move(differing), classes_[c].digest};
      classes_.push_back(std::move(split));
    }
    classes_[c].digest.update(std::span<const uint8_t>(first, length));
  }

  // Classes of one copy are done: that copy has no duplicate.
  void dropSingles() {
    for (Class& group : classes_)
      if (group.copies.size() == 1) leave(copies_[group.copies.front()], copies_[group.copies.front()].nextChunk);
    std::erase_if(classes_, [](const Class& group) { return group.copies.size() < 2; });
  }

  // A copy leaves the comparison: what this program brought into the page
  // cache and did not drop yet (its sample, read-ahead) is dropped.
  void leave(Copy& copy, int64_t fromChunk) {
    if (!copy.fd) return;
    copy.chunks.dropFrom(copy.fd.get(), std::max(fromChunk, copy.nextChunk));
    copy.fd.reset();
  }

  const DuplicateComparer& comparer_;
  RunShared& shared_;
  WorkerBuffers& buffers_;
  int64_t size_ = 0;
  std::vector<Copy> copies_;
  std::vector<Class> classes_;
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

  // Sample stage: each worker takes the next size group; one that finds the
  // sample deadline passed ends the stage, and later groups are dropped.
  std::vector<std::optional<Buckets>> sampled(sampleList.size());
  std::atomic<size_t> nextSample{0};
  std::atomic<bool> sampleCut{false};
  BuffersByWorker buffersByWorker;
  runConcurrently(workersFor(sampleList.size()), [&](int worker) {
    WorkerBuffers& buffers = buffersByWorker.of(worker);
    while (!sampleCut.load()) {
      const size_t index = nextSample.fetch_add(1);
      if (index >= sampleList.size()) break;
      checkCancel();
      if (clock() >= sampleDeadline) {
        sampleCut = true;
        break;
      }
      SizedUnits& entry = sampleList[index];
      reportProgress(member(entry.units.front().members.front()).path);
      const size_t count = entry.units.size();
      std::vector<UniqueFd> opened(count);
      std::vector<size_t> readOrder(count);
      std::iota(readOrder.begin(), readOrder.end(), size_t{0});
      if (count <= kMostSideBySide && std::any_of(entry.units.begin(), entry.units.end(), [&](const Unit& unit) {
            return shared.pacing.oneAtATime(member(unit.members.front()).device);
          })) {
        // A disk whose reads go one at a time is read in the order it passes the files.
        std::vector<std::pair<uint64_t, uint64_t>> place(count);
        for (size_t i = 0; i < count; ++i) {
          const ReviewCandidate& first = member(entry.units[i].members.front());
          opened[i] = openCandidate(first);
          if (opened[i]) place[i] = {first.device, physicalOffsetOf(opened[i].get(), 0).value_or(0)};
        }
        std::stable_sort(readOrder.begin(), readOrder.end(), [&](size_t a, size_t b) { return place[a] < place[b]; });
      }
      std::vector<std::optional<Sha256Digest>> digests(count);
      for (size_t i : readOrder) {
        checkCancel();
        const uint32_t first = entry.units[i].members.front();
        UniqueFd fd = opened[i] ? std::move(opened[i]) : openCandidate(member(first));
        if (!fd) continue;
        digests[i] = sampleOfOpen(fd.get(), member(first), options.sampleBytes, buffers.first, shared.marks[first],
                                  &shared.pacing, clock);
        if (digests[i]) ++shared.compared;
      }
      Buckets buckets;
      for (size_t i = 0; i < count; ++i)
        if (digests[i]) addToBucket(buckets, *digests[i], std::move(entry.units[i]));
      for (auto& [digest, units] : buckets)
        if (units.size() < 2) dropSampleOf(units.front());
      std::erase_if(buckets, [](const auto& bucket) { return bucket.second.size() < 2; });
      sampled[index] = std::move(buckets);
    }
  });
  bool truncated = candidates.walk.truncated || sampleCut.load();
  std::vector<SizedUnits> fullList;
  for (size_t i = 0; i < sampleList.size(); ++i)
    if (sampled[i])
      for (auto& [digest, units] : *sampled[i]) fullList.push_back({sampleList[i].size, std::move(units)});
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

  // Full stage: each worker takes the next entry by score when the shared
  // read-rate forecast says it can finish in the time left.
  const std::vector<std::string> preferred = ExactDuplicates::preferredKeepFolders(candidates.scope.home);
  std::mutex resultLock;
  std::vector<DuplicateGroup> groups;
  std::atomic<int64_t> groupCount{0};
  uint64_t unconfirmed = 0;
  std::atomic<double> rate{kInitialRate};
  std::atomic<size_t> nextFull{0};
  auto leaveUnconfirmed = [&](const SizedUnits& entry) {
    for (const Unit& unit : entry.units) dropSampleOf(unit);
    std::lock_guard guard(resultLock);
    unconfirmed = saturatingAdd(unconfirmed, savingsEstimate(entry.units));
    truncated = true;
  };
  runConcurrently(workersFor(scored.size()), [&](int worker) {
    WorkerBuffers& buffers = buffersByWorker.of(worker);
    SideBySide sideBySide(*this, shared, buffers);
    while (true) {
      const size_t next = nextFull.fetch_add(1);
      if (next >= scored.size()) break;
      const SizedUnits& entry = fullList[scored[next].index];
      checkCancel();
      const double left = secondsLeft(compareDeadline, clock());
      const double bytes = static_cast<double>(entry.size) * static_cast<double>(entry.units.size());
      if (groupCount.load() >= options.maximumGroups || left <= 0 || left < bytes / rate.load()) {
        leaveUnconfirmed(entry);
        continue;
      }
      reportProgress(member(entry.units.front().members.front()).path);
      const uint64_t startedAt = clock();
      SideBySide::Outcome outcome;
      if (entry.units.size() <= kMostSideBySide) {
        outcome = sideBySide.confirm(entry.size, entry.units, compareDeadline);
      } else {
        for (const Unit& unit : entry.units) {
          checkCancel();
          FullDigest digest = fullDigest(member(unit.members.front()), compareDeadline, buffers.first);
          if (digest.outcome == ReadOutcome::unreadable) continue;
          if (digest.outcome == ReadOutcome::outOfTime) {
            outcome.complete = false;
            break;
          }
          outcome.bytesRead += entry.size;
          addToBucket(outcome.buckets, digest.digest, unit);
        }
        for (const Unit& unit : entry.units) dropSampleOf(unit);
      }
      const double elapsed = static_cast<double>(clock() - startedAt) / 1e9;
      if (elapsed > kShortestMeasurement) rate = std::max(static_cast<double>(outcome.bytesRead) / elapsed, kRateFloor);
      if (!outcome.complete) {
        leaveUnconfirmed(entry);
        continue;
      }
      for (const auto& [digest, units] : outcome.buckets) {
        if (units.size() < 2) continue;
        if (std::optional<DuplicateGroup> group = makeGroup(digest, entry.size, units, preferred)) {
          std::lock_guard guard(resultLock);
          groups.push_back(std::move(*group));
          ++groupCount;
        }
      }
    }
  });
  checkCancel();

  std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
    const uint64_t x = a.extraBytes();
    const uint64_t y = b.extraBytes();
    if (x != y) return x > y;
    return a.id < b.id;
  });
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
