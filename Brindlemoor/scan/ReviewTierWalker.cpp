/*
 * Builds candidate records and keeps the books for each entry met and each candidate found.
 * Counting and adding change only the worker's own state, apart from the shared counter, and end a
 * walk by setting its stop flag, which the walking loops test; what was gathered stays in the
 * partial result.
 */
#include "scan/ReviewTierWalker.h"

#include <algorithm>

namespace bm {
namespace {

constexpr size_t kWarningCap = 24;
constexpr uint64_t kCheckEvery = 4096;

}  // namespace

ReviewCandidate reviewCandidateOf(std::string path, const FileStatus& status) {
  ReviewCandidate c;
  c.path = std::move(path);
  c.device = status.device;
  c.inode = status.inode;
  c.links = std::max<uint64_t>(status.linkCount, 1);
  c.logicalSize = status.size;
  c.physicalBytes = status.allocatedBytes();
  c.modified = status.modified.asSeconds();
  c.accessed = status.accessed.asSeconds();
  c.changedSec = status.changed.seconds;
  c.changedNsec = status.changed.nanoseconds;
  // Without a recorded birth the earliest time the file is known to have
  // existed stands in, never 1970.
  c.born = status.born ? status.born->asSeconds() : std::min(status.modified, status.changed).asSeconds();
  return c;
}

void ReviewTierWalker::countEntry(WorkerState& state) const {
  ReviewWalkResult& partial = state.partial;
  ++partial.nodeCount;
  ++state.pending;
  // Spares the shared counter's lock on most entries; what is still pending when a worker ends is
  // added by runWorker.
  if (partial.nodeCount % kCheckEvery != 0) return;
  if (isCancelled()) {
    state.stop = true;
    partial.cancelled = true;
    return;
  }
  uint64_t now = clock();
  if (now >= deadline) {
    state.stop = true;
    partial.truncated = true;
    return;
  }
  uint64_t total = state.counter.add(state.pending);
  state.pending = 0;
  if (!progress) return;
  // The unsigned difference cannot wrap, since now is below the deadline here. A budget of 10 s
  // with 4 s remaining gives 0.6.
  double remaining = static_cast<double>(deadline - now) / 1e9;
  double d = budget > 0.001 ? budget : 0.001;
  double fraction = std::min(std::max(budget - remaining, 0.0) / d, 1.0);
  progress(ReviewProgress{ReviewProgress::Stage::walking, total, state.currentPath, fraction});
}

void ReviewTierWalker::appendCandidate(ReviewCandidate candidate, WorkerState& state) const {
  ReviewWalkResult& partial = state.partial;
  // With a cap of 2, the third candidate is dropped and marks the walk truncated; exactly 2 does
  // not.
  if (static_cast<int64_t>(partial.candidates.size()) < maximumCandidates) {
    partial.candidates.push_back(std::move(candidate));
    return;
  }
  if (partial.warnings.size() < kWarningCap)
    partial.warnings.push_back("Stopped after " + std::to_string(maximumCandidates) + " candidates");
  state.stop = true;
  partial.truncated = true;
}

}  // namespace bm
