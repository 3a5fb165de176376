#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Sha256.h"
#include "platform/UniqueFd.h"
#include "reviews/CandidateReading.h"
#include "reviews/DuplicateComparer.h"

// What the steps of one comparison run share (DuplicateComparer::run): the
// pairing of copies by size and sample (DuplicatePairing.cpp), the reading of
// their bytes (DuplicateReading.cpp) and the proof that they are equal byte
// for byte (DuplicateProof.cpp).
namespace bm::duplicateRun {

using Unit = DuplicateComparer::Unit;
using ByteRange = DuplicateComparer::ByteRange;
using ReadOutcome = DuplicateComparer::ReadOutcome;

constexpr size_t kChunk = 1'048'576;
constexpr int kMostWorkers = 8;
// More copies than this are sorted file by file by their content hashes on
// every worker, and only the copies a hash pairs are compared side by side:
// side by side, each copy holds a descriptor for the whole read.
constexpr size_t kMostSideBySide = 64;

inline double secondsLeft(uint64_t deadline, uint64_t now) {
  return deadline > now ? static_cast<double>(deadline - now) / 1e9 : 0.0;
}

// --- Reading -----------------------------------------------------------------

struct Region {
  int64_t offset = 0;
  int64_t length = 0;
};

// The head and tail a sample reads, or the whole file when it is at most
// twice the sample.
std::vector<Region> sampleRegions(int64_t size, int64_t sampleBytes);

// Which sample regions of one file came from the disk rather than the page
// cache (one bit per region), and whether the middle a group of very many
// reads first did (kMiddleMark): their pages stay until the full read has
// been through them, and are dropped then, or as soon as the file leaves the
// comparison.
using SampleMark = uint8_t;
constexpr SampleMark kMiddleMark = 1u << 2;

void dropSampled(int fd, int64_t size, int64_t sampleBytes, SampleMark mark);
int64_t clampedSize(uint64_t size);

// A group of very many copies reads the 1 MiB chunk that holds each copy's
// middle byte first: their heads and tails agree already, and copies that
// differ inside are mostly told apart there, before the rest is read. A copy
// of at most two chunks is read whole at once.
std::vector<ByteRange> middleOf(int64_t size);
int64_t lengthOf(const std::vector<ByteRange>& ranges);

// The sample digest of an open candidate. `mark` learns which regions came
// from the disk; `pacing` (when given) keeps reads of a spinning disk one at
// a time and learns how long they took.
std::optional<Sha256Digest> sampleOfOpen(int fd, const ReviewCandidate& candidate, int64_t sampleBytes,
                                         std::span<uint8_t> buffer, SampleMark& mark, ReadPacing* pacing,
                                         const UptimeClock& clock);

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
  explicit WorkerBuffers(size_t chunk);
  ~WorkerBuffers();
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
                                 std::span<const Unit* const> units, bool opensEachRead = false);
// Drops what this program brought into the page cache of the copies and
// closes them.
void closeCopies(const DuplicateComparer& comparer, std::vector<OpenCopy>& copies);

// --- The run -----------------------------------------------------------------

// What the stages of one run share: the comparer, the two deadlines, the
// marks of what the samples brought into the page cache and the workers'
// buffers, which serve both reading stages.
class RunContext {
 public:
  explicit RunContext(const DuplicateComparer& comparer);

  const ReviewCandidate& member(uint32_t index) const { return comparer.member(index); }
  uint64_t now() const { return comparer.clock(); }
  void checkCancel() const;
  void reportProgress(const std::string& path);
  int workersFor(size_t tasks) const;
  // Drops the pages a sample (or a middle) brought in, for a file that leaves
  // the comparison without its full read.
  void dropSampleOf(const Unit& unit);

  const DuplicateComparer& comparer;
  const DuplicateOptions& options;
  const uint64_t compareDeadline;
  const uint64_t sampleDeadline;
  RunShared shared;
  BuffersByWorker buffersByWorker;
};

// --- Pairing -----------------------------------------------------------------

struct SizedUnits {
  uint64_t size = 0;
  std::vector<Unit> units;
};

// The candidates that take part by size, each size group of two or more
// merged into physical units; the groups of two or more units, those that
// may free the most first.
struct SizeGroups {
  std::vector<SizedUnits> groups;
  int64_t cloneCopies = 0;
  int64_t extraHardLinks = 0;
};
SizeGroups groupBySize(const DuplicateComparer& comparer);

// A full-list entry: copies whose samples agree.
struct FullEntry {
  uint64_t size = 0;
  Sha256Digest sample{};
  std::vector<Unit> units;
};

// The size groups sampled within the sample deadline: the full list.
struct Sampled {
  std::vector<FullEntry> fullList;
  bool cut = false;  // the deadline came before every group had started
};
Sampled sampleGroups(RunContext& context, std::vector<SizedUnits> groups);

// --- Proof -------------------------------------------------------------------

// The full list's entries compared byte for byte as far as the time allows:
// the confirmed groups, and what the entries left unconfirmed may free.
struct Confirmed {
  std::vector<DuplicateGroup> groups;
  uint64_t unconfirmed = 0;
  bool truncated = false;  // an entry was left unconfirmed
};
Confirmed confirmEntries(RunContext& context, std::vector<FullEntry> fullList);

}  // namespace bm::duplicateRun
