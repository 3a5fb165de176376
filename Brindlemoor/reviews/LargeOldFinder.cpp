/*
 * Narrows one finished walk down to the items that nothing dates after a cutoff. findInWalk
 * gathers what the judgement needs (catalogue coverage, the desktop's recently used list, the
 * mount table) and hands the walk to run. There the candidates are filtered by size and place,
 * sorted, and then dated one by one until the report is full. Cancelling throws out of that loop,
 * so the caller gets no report at all.
 */
#include "reviews/LargeOldFinder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/CleanerError.h"
#include "cleanup/Catalog.h"
#include "fs/PathPolicy.h"

namespace bm {
namespace {

// Also false when no mount entry is found for the candidate, so run then treats its access time as
// telling nothing about reads.
bool accessTimesAreReads(const std::vector<MountEntry>& mounts, const ReviewCandidate& candidate) {
  const std::optional<MountEntry> mount = mountEntryFor(mounts, candidate.path, candidate.device);
  return mount && !mount->noAccessTimes;
}

}  // namespace

LargeOldReport LargeOldFinder::run(const ReviewWalkResult& walk, Date walkStarted) const {
  // With now at 1,700,000,000 and the default 31,536,000 seconds this is 1,668,464,000. A date
  // equal to the cutoff still counts as unused, since the tests below use >.
  const double cutoff = options.now.secondsSince1970 - options.unusedFor;

  // Pointers into walk.candidates, which must stay unchanged and alive until run returns.
  std::vector<const ReviewCandidate*> kept;
  for (const ReviewCandidate& candidate : walk.candidates)
    if (candidate.physicalBytes >= options.minimumBytes && !coverage.covers(candidate.path)) kept.push_back(&candidate);
  // Has to come before the loop, which stops at maximumItems and so keeps the largest. Equal sizes
  // go by path, which gives the same order on each run.
  std::stable_sort(kept.begin(), kept.end(), [](const ReviewCandidate* a, const ReviewCandidate* b) {
    if (a->physicalBytes != b->physicalBytes) return a->physicalBytes > b->physicalBytes;
    return a->path < b->path;
  });

  LargeOldReport report;
  std::map<std::pair<uint64_t, uint64_t>, int> linked;
  for (size_t i = 0; i < kept.size(); ++i) {
    const ReviewCandidate& candidate = *kept[i];
    if (stop.stop_requested()) throw CleanerError::operationCancelled();
    if (i % 64 == 0 && progress) progress(ReviewProgress{ReviewProgress::Stage::dating, i, candidate.path, 1.0});
    // The birth time catches a file copied here lately that kept an old modification time.
    const double fileNewest = std::max(candidate.modified, candidate.born);
    if (fileNewest > cutoff) continue;
    // Hard links share device and inode: the first name in sorted order raises the count to 1 and
    // goes on, and later names are skipped, so the bytes are not listed twice.
    if (candidate.links >= 2 && ++linked[{candidate.device, candidate.inode}] != 1) continue;

    const LastOpenedRecord record = reader ? reader->record(candidate.path) : LastOpenedRecord{};
    const double added = record.dateAdded ? record.dateAdded->secondsSince1970 : 0.0;
    LastUseEvidence evidence;
    if (record.lastOpened) {
      evidence = {LastUseEvidence::Kind::opened, *record.lastOpened};
    } else if (record.indexed || !accessTimesAreReads(mounts, candidate)) {
      // The access time is left out here, because it could not be told from a read.
      evidence = {LastUseEvidence::Kind::notOpenedSince, Date::fromSeconds(std::max(fileNewest, added))};
    } else {
      evidence = {LastUseEvidence::Kind::fileTimesOnly, Date::fromSeconds(std::max(fileNewest, candidate.accessed))};
    }
    const double latest = std::max({fileNewest, evidence.date.secondsSince1970, added});
    // NaN compares false with >, so without its own test it would pass as old enough.
    if (std::isnan(latest) || latest > cutoff) continue;

    LargeOldItem& item = report.items.emplace_back(
        LargeOldItem{candidate.path, candidate.physicalBytes, classifyLargeOldKind(candidate.path), candidate.isPackage,
                     evidence, candidate.device, candidate.inode});
    if (!candidate.isPackage) {
      item.changed = std::pair(candidate.changedSec, candidate.changedNsec);
      item.size = candidate.logicalSize;
    }
    if (static_cast<int64_t>(report.items.size()) >= options.maximumItems) break;
  }

  report.scannedCount = walk.nodeCount;
  report.truncated = walk.truncated;
  report.datalessSkipped = walk.datalessSkipped;
  report.warnings = walk.warnings;
  // A clock set back during the walk gives a negative span, and converting that to an unsigned
  // integer is undefined, hence the 0.
  const double ms = Date::now().secondsSince(walkStarted) * 1000.0;
  report.durationMs = ms > 0 ? static_cast<uint64_t>(ms) : 0;
  report.cutoff = Date::fromSeconds(cutoff);
  return report;
}

LargeOldReport LargeOldFinder::findInWalk(const PathPolicy& paths, const ReviewHomeWalk& walk,
                                          DistributionMode distribution, const LargeOldOptions& options,
                                          const std::stop_token& stop, const ReviewProgressHandler& progress) {
  // Aggregate initialisation: the values must stay in the member order of LargeOldFinder.
  const LargeOldFinder finder{
      options,
      ReviewCatalogCoverage(catalogTargets(distribution), paths),
      std::make_shared<DesktopLastOpenedReader>(DesktopLastOpenedReader::fromDesktop(paths.paths())),
      stop,
      progress,
      currentMounts()};
  return finder.run(walk.result, walk.started);
}

}  // namespace bm
