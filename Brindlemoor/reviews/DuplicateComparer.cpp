/*
 * Takes one comparison from the walk's candidates to the finished report and holds the context its
 * stages share. Copies are grouped by size, the groups are narrowed by sample, what is left is
 * confirmed, and the result is ordered and counted. Each stage takes over the list of the one
 * before. The context carries the deadlines, the marks and the counters; a cancelled run leaves
 * through an exception.
 */
#include "reviews/DuplicateComparer.h"

#include <algorithm>

#include "base/CleanerError.h"
#include "reviews/DuplicateRun.h"
#include "reviews/ExactDuplicates.h"
#include "scan/ReviewTier.h"

namespace bm {
namespace duplicateRun {

// Both deadlines count from construction: with a budget of 60 seconds, sampling may start groups
// for the first 30.
RunContext::RunContext(const DuplicateComparer& comparer)
    : comparer(comparer),
      options(comparer.options),
      compareDeadline(ReviewTier::deadlineAfter(options.compareBudget, comparer.clock)),
      sampleDeadline(ReviewTier::deadlineAfter(options.compareBudget * 0.5, comparer.clock)) {
  // One mark for each candidate of the walk, under the same index.
  shared.marks.assign(comparer.candidates.walk.candidates.size(), 0);
}

void RunContext::checkCancel() const {
  if (comparer.stop.stop_requested()) throw CleanerError::operationCancelled();
}

// Several workers may call this, and the lock lets the handler run for one at a time; a handler
// that came back in here would block itself. The fraction is of time, not of files: with 45 of 60
// seconds left it is 0.25.
void RunContext::reportProgress(const std::string& path) {
  if (!comparer.progress) return;
  std::lock_guard guard(shared.progressLock);
  const double budget = options.compareBudget;
  const double left = secondsLeft(compareDeadline, now());
  const double fraction = std::clamp((budget - left) / std::max(0.001, budget), 0.0, 1.0);
  comparer.progress(ReviewProgress{ReviewProgress::Stage::comparing,
                                   static_cast<uint64_t>(std::max<int64_t>(shared.compared.load(), 0)), path,
                                   fraction});
}

int RunContext::workersFor(size_t tasks) const {
  return walkWorkerCount(std::min(kMostWorkers, comparer.processors), comparer.processors, tasks);
}

// The first member is the one that was read, so its mark alone tells what there is to drop. The
// file is opened again, and when that fails nothing is dropped.
void RunContext::dropSampleOf(const Unit& unit) {
  const uint32_t index = unit.members.front();
  if (!shared.marks[index]) return;
  if (UniqueFd fd = comparer.openCandidate(member(index))) {
    const int64_t n = clampedSize(member(index).logicalSize);
    dropSampled(fd.get(), n, options.sampleBytes, shared.marks[index]);
    if (shared.marks[index] & kMiddleMark)
      for (const ByteRange& middle : middleOf(n)) dropRange(fd.get(), middle.offset, middle.length);
  }
}

}  // namespace duplicateRun

namespace {

// Reporting: the confirmed groups in their order and the run's counts.
class ReportBuilding {
 public:
  explicit ReportBuilding(const DuplicateComparer& comparer) : comparer_(comparer) {}

  DuplicateReport build(std::vector<DuplicateGroup> groups, const duplicateRun::SizeGroups& grouping,
                        const duplicateRun::RunContext& context, bool truncated, uint64_t unconfirmed) const {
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
    // A clock set back during the run would give a negative time, which must not be cast to an
    // unsigned number.
    report.durationMs = ms > 0 ? static_cast<uint64_t>(ms) : 0;
    return report;
  }

 private:
  const DuplicateComparer& comparer_;
};

}  // namespace

// Pairs the copies by size and sample, then proves the pairs byte for byte.
DuplicateReport DuplicateComparer::run() const {
  duplicateRun::SizeGroups grouping = duplicateRun::groupBySize(*this);
  duplicateRun::RunContext context(*this);  // the deadlines count from here
  duplicateRun::Sampled sampled = duplicateRun::sampleGroups(context, std::move(grouping.groups));
  duplicateRun::Confirmed confirmed = duplicateRun::confirmEntries(context, std::move(sampled.fullList));
  // A stop that came late in the confirmation still ends in the exception and not in a report.
  context.checkCancel();
  const bool truncated = candidates.walk.truncated || sampled.cut || confirmed.truncated;
  return ReportBuilding(*this).build(std::move(confirmed.groups), grouping, context, truncated, confirmed.unconfirmed);
}

}  // namespace bm
