/*
 * Decides which volume readings and folder snapshots the growth history keeps, and works out the
 * last week's growth from them. A reading is judged by recordVerdict, then added by
 * samplesRecording; folders taken from a space tree, scan findings or Sweep tiles form a snapshot,
 * which mergeSnapshot adds. GrowthMath then drops what is too old and sorts by date. That order
 * matters: several functions here take the front of a list as the oldest entry and the back as the
 * newest.
 */
#include "disk/GrowthHistoryRules.h"

#include <algorithm>
#include <span>

#include "disk/GrowthMath.h"
#include "fs/PathPolicy.h"
#include "scan/Finding.h"
#include "scan/SpaceNode.h"
#include "sweep/SweepTile.h"

namespace bm {
namespace {

constexpr double spacing = 870;                      // a reading every 15 minutes, with slack
constexpr double snapshotWindow = 600;               // a newer snapshot of one source within this replaces
constexpr double meaningfulBytes = 10485760;         // 10 MiB
constexpr double baselineSlack = 43200;              // 12 hours
constexpr uint64_t snapshotFolderFloor = 268435456;  // 256 MiB
constexpr size_t snapshotFolderLimit = 600;
constexpr int snapshotDepth = 3;

// Takes the smaller from the larger, since an unsigned 3 - 5 would wrap to a huge number.
uint64_t distance(uint64_t a, uint64_t b) {
  return a > b ? a - b : b - a;
}

// Keeps both sides of a later subtraction between 0 and INT64_MAX, so the difference cannot
// overflow.
int64_t cappedSigned(uint64_t bytes) {
  return static_cast<int64_t>(std::min<uint64_t>(bytes, static_cast<uint64_t>(INT64_MAX)));
}

// The text before the last "/"; "/" when that is the first character; the
// whole text when it has none.
std::string_view parentOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return path;
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

bool isWildcardComponent(std::string_view component) {
  return component.find_first_of("*?[]{}") != std::string_view::npos;
}

}  // namespace

// Walks depth first, so a folder comes before those inside it. A directory under 256 MiB is
// skipped with its whole subtree. A walk begun at depth 1 ends at depth 3.
void FolderSnapshot::collectFolders(const SpaceNode& node, int depth, std::vector<Folder>& folders) {
  for (const SpaceNode& child : node.children) {
    if (child.kind != SpaceNode::Kind::directory || child.bytes < snapshotFolderFloor) continue;
    // The limit counts the whole list, not this level; each caller above stops at its own next
    // large folder.
    if (folders.size() >= snapshotFolderLimit) return;
    folders.emplace_back(child.name, child.path, child.path, child.bytes);
    if (depth < snapshotDepth) collectFolders(child, depth + 1, folders);
  }
}

RecordVerdict recordVerdict(const std::vector<GrowthSample>& samples, const GrowthSample& sample) {
  if (sample.capacity == 0) return RecordVerdict::noCapacity;
  if (samples.empty()) return RecordVerdict::recorded;
  const double since = sample.date.secondsSince(samples.back().date);
  // A reading dated 3600 s before the newest passes both tests and is recorded; the sort in
  // retainedSamples puts it in its place.
  if (since < -GrowthMath::day) return RecordVerdict::clockBehind;
  if (since >= 0 && since < spacing) return RecordVerdict::tooSoon;
  return RecordVerdict::recorded;
}

Date retentionReference(const std::vector<GrowthSample>& samples, Date now) {
  return samples.empty() ? now : std::max(now, samples.back().date);
}

std::vector<GrowthSample> samplesRecording(const std::vector<GrowthSample>& samples, const GrowthSample& sample) {
  const Date reference = retentionReference(samples, sample.date);
  std::vector<GrowthSample> grown;
  grown.reserve(samples.size() + 1);
  grown = samples;
  grown.push_back(sample);
  return GrowthMath::retainedSamples(grown, reference);
}

bool isMeaningfulChange(const std::optional<GrowthSample>& latest, const GrowthSample& sample) {
  if (!latest) return true;
  return distance(latest->free, sample.free) >= meaningfulBytes ||
         distance(latest->available, sample.available) >= meaningfulBytes || latest->capacity != sample.capacity;
}

bool mergeSnapshot(std::vector<FolderSnapshot>& snapshots, const FolderSnapshot& snapshot) {
  if (snapshot.folders.empty()) return false;
  Date reference = snapshot.date;
  for (const FolderSnapshot& s : snapshots) reference = std::max(reference, s.date);
  // The list is in date order, so the first match from the back is the newest of its source.
  auto newest = std::find_if(snapshots.rbegin(), snapshots.rend(),
                             [&](const FolderSnapshot& s) { return s.source == snapshot.source; });
  const double since = newest == snapshots.rend() ? -1 : snapshot.date.secondsSince(newest->date);
  // With the newest at 10:00, a snapshot at 10:05 (300 s) replaces it, while one at 10:10 (600 s)
  // is added. After a replacement the window runs from the new date.
  if (newest != snapshots.rend() && since >= 0 && since < snapshotWindow) {
    if (*newest == snapshot) return false;
    *newest = snapshot;
  } else {
    snapshots.push_back(snapshot);
  }
  snapshots = GrowthMath::retainedSnapshots(std::move(snapshots), reference);
  return true;
}

bool hasWeekOfHistory(const std::vector<GrowthSample>& samples, const std::vector<FolderSnapshot>& snapshots,
                      Date now) {
  std::optional<Date> oldest;
  // Both lists must be in date order; with both empty, `oldest` stays unset and the answer is
  // false.
  if (!samples.empty()) oldest = samples.front().date;
  if (!snapshots.empty()) oldest = oldest ? std::min(*oldest, snapshots.front().date) : snapshots.front().date;
  return oldest && now.secondsSince(*oldest) >= GrowthMath::week;
}

std::optional<WeekGrowth> computeWeekGrowth(const std::vector<GrowthSample>& samples,
                                            const std::vector<FolderSnapshot>& snapshots, Date now) {
  // The history's own readings come sorted; others are sorted first.
  const auto byDate = [](const GrowthSample& a, const GrowthSample& b) { return a.date < b.date; };
  std::vector<GrowthSample> sorted;
  if (!std::is_sorted(samples.begin(), samples.end(), byDate)) sorted = GrowthMath::sortedByDate(samples);
  // An unsorted list cannot be empty, so an empty `sorted` means the input is used as it is,
  // without a copy.
  const std::vector<GrowthSample>& all = sorted.empty() ? samples : sorted;
  const std::span<const GrowthSample> past(
      all.begin(),
      std::upper_bound(all.begin(), all.end(), now, [](Date at, const GrowthSample& s) { return at < s.date; }));
  if (past.empty()) return std::nullopt;

  const GrowthSample& latest = past.back();
  const Date weekMark = now.addingSeconds(-GrowthMath::week);
  auto firstAfter = std::upper_bound(past.begin(), past.end(), weekMark,
                                     [](Date mark, const GrowthSample& s) { return mark < s.date; });
  // The start is the last reading at or before the week mark if at most 12 hours older than it,
  // else the first one after. With the mark at day 3, a reading at day 2.6 serves; one at day 2.4
  // does not, and one at day 3.5 is taken instead.
  const GrowthSample* start = nullptr;
  if (firstAfter != past.begin() && weekMark.secondsSince(std::prev(firstAfter)->date) <= baselineSlack)
    start = &*std::prev(firstAfter);
  else if (firstAfter != past.end())
    start = &*firstAfter;
  if (!start) return std::nullopt;

  const double span = latest.date.secondsSince(start->date);
  if (!(span >= GrowthMath::day)) return std::nullopt;
  WeekGrowth growth;
  growth.bytes = cappedSigned(latest.used()) - cappedSigned(start->used());
  growth.since = start->date;
  growth.span = span;
  growth.contributors = GrowthMath::weekContributors(snapshots, start->date, now);
  return growth;
}

std::vector<FolderSnapshot::Folder> scanSnapshotFolders(const std::vector<Finding>& findings,
                                                        const std::string& homePath) {
  std::vector<FolderSnapshot::Folder> folders;
  for (const Finding& finding : findings) {
    // Parents are compared as text: a home path written "/home/u/" would match nothing.
    if (!finding.isDir || parentOf(finding.url) != homePath) continue;
    folders.emplace_back(SpaceNode::nameForPath(finding.url), finding.url, finding.url, finding.physicalBytes);
  }
  return folders;
}

std::vector<FolderSnapshot::Folder> sweepSnapshotFolders(const PathPolicy& paths, const std::vector<SweepTile>& tiles) {
  std::vector<FolderSnapshot::Folder> folders;
  for (const SweepTile& tile : tiles) {
    if (!tile.warnings.empty()) continue;
    // One map serves the whole tile: sizes from the two are not mixed.
    const std::map<std::string, uint64_t>& sizes = tile.measured.empty() ? tile.perTarget : tile.measured;
    for (const Target& target : tile.targets) {
      auto size = sizes.find(target.id);
      if (size == sizes.end() || target.paths.empty()) continue;
      const std::string base = paths.expandCatalogTemplate(target.paths.front().templatePath);
      if (!base.starts_with('/')) continue;
      std::string path;
      for (std::string_view component : pathComponents(base)) {
        if (isWildcardComponent(component)) break;
        path += '/';
        path += component;
      }
      if (path.empty()) continue;
      // The prefix keeps these keys apart from scan folders' keys, which are plain paths.
      folders.emplace_back(target.title, "target:" + target.id, path, size->second);
    }
  }
  return folders;
}

}  // namespace bm
