#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "fs/ParallelWalk.h"
#include "platform/CloneAttributes.h"
#include "platform/Sha256.h"
#include "platform/UniqueFd.h"
#include "reviews/ContentHash.h"
#include "reviews/DuplicateModel.h"

namespace bm {

// One comparison run: files of equal size, merged into physical units (hard
// links of one inode, clones of one family), told apart by a head-and-tail
// sample digest within the first half of the budget, then confirmed by
// reading the copies side by side and comparing their bytes, as long as the
// measured read rate says a group can finish. Up to eight workers share the
// work: a size group each, and a big group's work between them (a huge
// file's regions side by side, a group of very many copies file by file).
// The group cap and the report hold as one worker would have them. Built,
// run once, dropped.
struct DuplicateComparer {
  // One physical copy: indices into the candidates' walk, ordered by birth
  // time, path length and path; the first is the one read and reported.
  struct Unit {
    std::vector<uint32_t> members;
    bool operator==(const Unit&) const = default;
  };

  struct Units {
    std::vector<Unit> units;
    int64_t cloneCopies = 0;
    int64_t extraHardLinks = 0;
  };

  enum class ReadOutcome { digest, unreadable, outOfTime };
  struct FullHash {
    ReadOutcome outcome = ReadOutcome::unreadable;
    ContentHash::Value hash{};
  };

  DuplicateCandidates candidates;
  DuplicateOptions options;
  std::stop_token stop;
  ReviewProgressHandler progress;  // optional
  UptimeClock clock = systemUptimeClock();
  int processors = activeProcessorCount();  // bounds the workers
  // The files never read, as placeholders of a cloud provider.
  DatalessPredicate dataless = {};
  // Where a copy's own bytes are read on a file system that shares extents.
  CloneAttributeReader* clones = &CloneAttributeReader::live();

  // The report, or CleanerError OperationCancelled once the cancel test says
  // so (never a partial report).
  DuplicateReport run() const;

  // The units of one size group, given as indices in walk order.
  Units makeUnits(std::span<const uint32_t> indices) const;
  // What removing every unit but the smallest would free.
  uint64_t savingsEstimate(const std::vector<Unit>& units) const;
  // The id of a group: the sample digest its copies share and the smallest
  // device and inode among them, hashed (64 hexadecimal digits); several
  // contents of one sample differ by their copies.
  std::string groupId(const Sha256Digest& sample, const std::vector<Unit>& units) const;
  // A group of the units, equal byte for byte, or nothing when no copy
  // beside the suggested keep would free space.
  // `preferredFolders`: ExactDuplicates::preferredKeepFolders of the scope.
  // Copies that stand alone learn their private bytes from the clone
  // attribute reader, so a reflinked copy frees only what it alone holds.
  std::optional<DuplicateGroup> makeGroup(const std::string& id, uint64_t size, const std::vector<Unit>& units,
                                          const std::vector<std::string>& preferredFolders) const;

  // The size (8 bytes, least significant first), then the whole file when
  // it is at most twice `sampleBytes`, else its head and tail.
  std::optional<Sha256Digest> sampleDigest(const ReviewCandidate& candidate, std::span<uint8_t> buffer) const;
  // The content hash of the whole file, read in 1 MiB chunks into `buffer`;
  // the deadline is asked every 64 chunks, the cancel test every chunk; a
  // file that changed while it was read is unreadable. The run hashes the
  // middles of a size group of very many copies with it, file by file on
  // every worker, and then compares side by side the bytes of the copies
  // whose middles pair up.
  FullHash fullHash(const ReviewCandidate& candidate, uint64_t deadline, std::span<uint8_t> buffer) const;
  // The same over the given ranges of the file, in their order.
  struct ByteRange {
    int64_t offset = 0;
    int64_t length = 0;
  };
  FullHash rangesHash(const ReviewCandidate& candidate, std::span<const ByteRange> ranges, uint64_t deadline,
                      std::span<uint8_t> buffer) const;
  // The same, keeping in the page cache what it read from the disk (for a
  // comparison that reads the ranges again soon); `keptFromDisk` turns true
  // when there was any.
  FullHash rangesHash(const ReviewCandidate& candidate, std::span<const ByteRange> ranges, uint64_t deadline,
                      std::span<uint8_t> buffer, bool* keptFromDisk) const;

  // Opens the candidate read-only without following a link anywhere in its
  // path and without touching its access time, and only when it is still the
  // file the walk measured; asks the kernel not to keep its pages.
  UniqueFd openCandidate(const ReviewCandidate& candidate) const;
  // Regular, not dataless, and the same device, inode, size and change time.
  bool isSameFile(int fd, const ReviewCandidate& candidate) const;

  const ReviewCandidate& member(uint32_t index) const { return candidates.walk.candidates[index]; }
};

// Opens `name` below `dirfd` read-only, non-blocking, close-on-exec, never
// following a link at the last component; O_NOATIME where the kernel allows
// it (the file's owner), so reading does not make a file look used.
int openFileNoFollow(const std::string& name, int dirfd);

}  // namespace bm
