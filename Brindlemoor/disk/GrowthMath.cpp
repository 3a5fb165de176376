/*
 * Turns dated readings and folder snapshots into chart points, a free-space trend, retained lists
 * and growth per folder. freeSpaceJumps finds sudden rises; freeSpaceSlope takes them out of the
 * trend and recentJump reports the last one. snapshotsOf gives folderGrowth and weekContributors
 * the dated snapshots of one source, which they compare to find growth. Jumps and slope need
 * readings in date order, which recentJump sets up for itself.
 */
#include "disk/GrowthMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace bm::GrowthMath {
namespace {

constexpr double gibibyte = 1073741824.0;
constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t contributorFloor = 104857600;  // 100 MiB
constexpr size_t npos = std::string::npos;

int64_t cappedSigned(uint64_t bytes) {
  return bytes > static_cast<uint64_t>(int64Max) ? int64Max : static_cast<int64_t>(bytes);
}

// Only subtracting a positive number can overflow downwards, so the sign of `b` tells which limit
// to return.
int64_t saturatingDelta(int64_t a, int64_t b) {
  int64_t result;
  if (__builtin_sub_overflow(a, b, &result)) return b > 0 ? std::numeric_limits<int64_t>::min() : int64Max;
  return result;
}

template <typename Value>
std::vector<Point> bucketed(const std::vector<GrowthSample>& samples, Date start, Date end, int buckets, Value value) {
  const double span = end.secondsSince(start);
  if (buckets <= 0 || !(span > 0)) return {};
  std::map<int64_t, std::pair<std::vector<double>, std::vector<double>>> slices;
  for (const GrowthSample& sample : samples) {
    if (sample.date < start || sample.date > end) continue;
    // Over 100 s in 4 buckets, a reading at 30 s has position 1.2 and falls in slice 1. One
    // exactly at the end has position 4 and is put in the last slice, 3.
    double position = sample.date.secondsSince(start) / span * buckets;
    int64_t slice = std::min<int64_t>(static_cast<int64_t>(position), buckets - 1);
    auto& [dates, values] = slices[slice];
    dates.push_back(sample.date.secondsSince1970);
    values.push_back(static_cast<double>(value(sample)));
  }
  std::vector<Point> points;
  points.reserve(slices.size());
  // The map is ordered by slice, so points come out oldest first. Date and value medians are taken
  // apart, so a point need not match a reading.
  for (auto& [slice, contents] : slices)
    points.push_back({Date{median(std::move(contents.first))}, median(std::move(contents.second))});
  return points;
}

template <typename Record>
std::vector<Record> sortedByRecordDate(std::vector<Record> records) {
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.date < b.date; });
  return records;
}

// The snapshots of one source dated at or before `now`, oldest first.
std::vector<const FolderSnapshot*> snapshotsOf(const std::vector<FolderSnapshot>& snapshots,
                                               FolderSnapshot::Source source, Date now) {
  // The pointers lead into the caller's list, which must outlive them unchanged.
  std::vector<const FolderSnapshot*> picked;
  for (const FolderSnapshot& snapshot : snapshots)
    if (snapshot.source == source && snapshot.date <= now) picked.push_back(&snapshot);
  std::stable_sort(picked.begin(), picked.end(),
                   [](const FolderSnapshot* a, const FolderSnapshot* b) { return a->date < b->date; });
  return picked;
}

// Looked up by the prefixes of a path without copying them.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using PathIndex = std::unordered_map<std::string, size_t, TextHash, std::equal_to<>>;

// The contributor whose path is the longest ancestor of `path`: a shorter
// path that `path` begins with and that ends with "/" or is followed there
// by "/" in `path`. On equal paths, the one earlier in the list.
std::optional<size_t> nearestAncestor(const std::string& path, const PathIndex& firstWithPath) {
  // For "/a/b/c" this tries "/a/b/", "/a/b", "/a/", "/a", "/" and the empty text, longest first.
  // It stops at slash 0, where `slash - 1` would wrap round and search from the end again.
  for (size_t slash = path.rfind('/'); slash != npos; slash = slash ? path.rfind('/', slash - 1) : npos) {
    for (size_t length : {slash + 1, slash}) {
      // Keeps a path that ends with "/" from being found as its own ancestor.
      if (length >= path.size()) continue;
      if (auto found = firstWithPath.find(std::string_view(path).substr(0, length)); found != firstWithPath.end())
        return found->second;
    }
  }
  return std::nullopt;
}

}  // namespace

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t middle = values.size() / 2;
  // Afterwards nothing before `middle` is larger than the value there, so the lower middle value
  // is the largest of that part. For {4, 1, 3, 2} the upper is 3, the lower 2 and the median 2.5.
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + middle);
  return (lower + upper) / 2;
}

std::vector<Jump> freeSpaceJumps(const std::vector<GrowthSample>& samples) {
  std::vector<Jump> jumps;
  const size_t n = samples.size();
  for (size_t i = 1; i < n; ++i) {
    // The larger of 1% of capacity and 2 GiB: 5 GiB on a 500 GiB volume, 2 GiB on a 100 GiB one.
    const double limit = std::max(static_cast<double>(samples[i].capacity) * 0.01, 2 * gibibyte);
    const double rise = static_cast<double>(samples[i].free) - static_cast<double>(samples[i - 1].free);
    if (!(rise > limit)) continue;
    std::vector<double> before, after;
    // Medians of up to three readings on each side confirm the rise. With 10, 10, 10, 50, 10, 10
    // GiB free, the rise to 50 has a median of 10 on both sides, so the size is 0 and it is no
    // jump. The newest reading has only itself to confirm it.
    for (size_t j = i >= 3 ? i - 3 : 0; j < i; ++j) before.push_back(static_cast<double>(samples[j].free));
    for (size_t j = i; j < std::min(i + 3, n); ++j) after.push_back(static_cast<double>(samples[j].free));
    const double size = median(std::move(after)) - median(std::move(before));
    if (size > limit) jumps.push_back({i, size});
  }
  return jumps;
}

std::optional<double> freeSpaceSlope(const std::vector<GrowthSample>& samples) {
  if (samples.empty()) return std::nullopt;
  std::unordered_map<size_t, double> stepAt;
  for (const Jump& jump : freeSpaceJumps(samples)) stepAt[jump.index] += jump.size;

  // Quarter-day groups: the readings are in date order, so each group is one run.
  struct Reduced {
    double x, y;
  };
  std::vector<Reduced> reduced;
  std::vector<double> xs, ys;
  int64_t group = 0;
  double correction = 0;
  auto closeGroup = [&] {
    if (xs.empty()) return;
    reduced.push_back({median(std::move(xs)), median(std::move(ys))});
    xs.clear();
    ys.clear();
  };
  for (size_t i = 0; i < samples.size(); ++i) {
    // The correction adds up, so each reading has all jumps up to it removed: after a 40 GiB jump,
    // 50 GiB free counts as 10.
    if (auto step = stepAt.find(i); step != stepAt.end()) correction += step->second;
    const double x = samples[i].date.secondsSince(samples[0].date) / day;
    const double y = static_cast<double>(samples[i].free) - correction;
    // 0.3 days in gives group 1, which spans 0.25 to 0.5 days.
    const int64_t k = static_cast<int64_t>(x * 4);
    if (!xs.empty() && k != group) closeGroup();
    group = k;
    xs.push_back(x);
    ys.push_back(y);
  }
  closeGroup();
  if (reduced.size() < 3) return std::nullopt;

  std::vector<double> slopes;
  // One slope per pair of groups, so the work grows with the square of their number: 360 groups
  // make 64620 pairs.
  slopes.reserve(reduced.size() * (reduced.size() - 1) / 2);
  for (size_t i = 0; i < reduced.size(); ++i)
    for (size_t j = i + 1; j < reduced.size(); ++j) {
      const double dx = reduced[j].x - reduced[i].x;
      if (dx > 0) slopes.push_back((reduced[j].y - reduced[i].y) / dx);
    }
  if (slopes.empty()) return std::nullopt;
  return median(std::move(slopes));
}

std::vector<Point> sparklinePoints(const std::vector<GrowthSample>& samples, Date start, Date end, int buckets) {
  return bucketed(samples, start, end, buckets, [](const GrowthSample& s) { return s.used(); });
}

std::vector<Point> freeSpacePoints(const std::vector<GrowthSample>& samples, Date start, Date end, int buckets) {
  return bucketed(samples, start, end, buckets, [](const GrowthSample& s) { return s.free; });
}

std::vector<GrowthSample> retainedSamples(const std::vector<GrowthSample>& samples, Date now) {
  const Date oldest = now.addingSeconds(-retention), newest = now.addingSeconds(day);
  std::vector<GrowthSample> kept;
  kept.reserve(samples.size());
  for (const GrowthSample& sample : samples)
    if (sample.date >= oldest && sample.date <= newest) kept.push_back(sample);
  return sortedByRecordDate(std::move(kept));
}

std::vector<FolderSnapshot> retainedSnapshots(std::vector<FolderSnapshot> snapshots, Date now) {
  const Date oldest = now.addingSeconds(-retention);
  std::erase_if(snapshots, [&](const FolderSnapshot& snapshot) { return snapshot.date < oldest; });
  return sortedByRecordDate(std::move(snapshots));
}

// Sweep snapshots count only when scans give no answer: the key is absent, its newest scan note is
// over a week old, or no scan note is 5 to 10 days older than that. The result is negative for a
// folder that shrank.
std::optional<int64_t> folderGrowth(const std::string& key, const std::vector<FolderSnapshot>& snapshots, Date now) {
  for (FolderSnapshot::Source source : {FolderSnapshot::Source::scan, FolderSnapshot::Source::sweep}) {
    struct Note {
      Date date;
      uint64_t bytes;
    };
    std::vector<Note> notes;
    for (const FolderSnapshot* snapshot : snapshotsOf(snapshots, source, now)) {
      auto folder = std::find_if(snapshot->folders.begin(), snapshot->folders.end(),
                                 [&](const FolderSnapshot::Folder& f) { return f.key == key; });
      if (folder != snapshot->folders.end()) notes.push_back({snapshot->date, folder->bytes});
    }
    if (notes.empty()) continue;
    const Note& newest = notes.back();
    if (now.secondsSince(newest.date) > week) continue;
    // Going back from the newest, the first note old enough wins: with notes 3, 6 and 9 days
    // older, the one at 6 is used.
    for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
      const double age = newest.date.secondsSince(note->date);
      if (age >= 5 * day && age <= 10 * day) return cappedSigned(newest.bytes) - cappedSigned(note->bytes);
    }
  }
  return std::nullopt;
}

std::vector<GrowthContributor> weekContributors(const std::vector<FolderSnapshot>& snapshots, Date since, Date now) {
  std::vector<GrowthContributor> found;
  std::unordered_set<std::string> listed;  // label and path
  PathIndex firstWithPath;                 // path → its first contributor
  const Date weekAgo = now.addingSeconds(-week);
  // Sweep goes first, so its growth stands when a scan lists the same label and path.
  for (FolderSnapshot::Source source : {FolderSnapshot::Source::sweep, FolderSnapshot::Source::scan}) {
    const std::vector<const FolderSnapshot*> dated = snapshotsOf(snapshots, source, now);
    if (dated.empty()) continue;
    const FolderSnapshot& newest = *dated.back();
    if (newest.date < since) continue;
    const FolderSnapshot* baseline = nullptr;
    for (const FolderSnapshot* candidate : dated) {
      // The baseline is at least a day older than the newest snapshot, at most 10 days before now,
      // and nearest to a week ago. With now and the newest at day 10, candidates at days 1, 4 and
      // 8 lie 2, 1 and 5 days from day 3, so day 4 is chosen.
      if (candidate->date > newest.date.addingSeconds(-day) || candidate->date < now.addingSeconds(-10 * day)) continue;
      if (!baseline ||
          std::fabs(candidate->date.secondsSince(weekAgo)) < std::fabs(baseline->date.secondsSince(weekAgo)))
        baseline = candidate;
    }
    if (!baseline) continue;
    std::unordered_map<std::string, uint64_t> baseBytes;
    for (const FolderSnapshot::Folder& folder : baseline->folders) {
      auto [slot, inserted] = baseBytes.emplace(folder.key, folder.bytes);
      // For a repeated key the largest size is the base, which gives the smallest growth.
      if (!inserted) slot->second = std::max(slot->second, folder.bytes);
    }
    for (const FolderSnapshot::Folder& folder : newest.folders) {
      auto base = baseBytes.find(folder.key);
      // A folder absent from the baseline has no known starting size, so it is not counted as
      // growth.
      if (base == baseBytes.end()) continue;
      const int64_t delta = cappedSigned(folder.bytes) - cappedSigned(base->second);
      // The zero character keeps label "ab" with path "c" apart from label "a" with path "bc".
      if (delta <= 0 || !listed.insert(folder.label + '\0' + folder.path).second) continue;
      // Must come before the push_back, while found.size() is still the index the new entry will
      // get.
      firstWithPath.emplace(folder.path, found.size());
      found.push_back({folder.label, folder.path, delta});
    }
  }

  // Each contributor is taken off its nearest listed ancestor, from the deltas as found.
  std::vector<int64_t> deltas;
  for (const GrowthContributor& c : found) deltas.push_back(c.delta);
  // Subtracts the delta as found, not the reduced one. If "/a" grew 500 MiB, "/a/b" 300 and
  // "/a/b/c" 200, they end at 200, 100 and 200, which add up to the 500 of "/a".
  for (size_t i = 0; i < found.size(); ++i)
    if (auto nearest = nearestAncestor(found[i].path, firstWithPath))
      deltas[*nearest] = saturatingDelta(deltas[*nearest], found[i].delta);
  std::vector<GrowthContributor> kept;
  // The floor applies after the subtraction, so a parent whose growth lies mostly in listed
  // sub-folders can drop out.
  for (size_t i = 0; i < found.size(); ++i)
    if (deltas[i] >= contributorFloor) kept.push_back({found[i].label, found[i].path, deltas[i]});
  std::stable_sort(kept.begin(), kept.end(), [](const GrowthContributor& a, const GrowthContributor& b) {
    return a.delta != b.delta ? a.delta > b.delta : a.label < b.label;
  });
  return kept;
}

std::optional<std::pair<GrowthSample, GrowthSample>> recentJump(const std::vector<GrowthSample>& samples,
                                                                double within) {
  if (samples.empty()) return std::nullopt;
  const std::vector<GrowthSample> sorted = sortedByDate(samples);
  const std::vector<Jump> jumps = freeSpaceJumps(sorted);
  if (jumps.empty()) return std::nullopt;
  // Jump indexes start at 1, so the reading before always exists. The age is measured from the
  // newest reading, not from the present.
  const size_t i = jumps.back().index;
  if (sorted.back().date.secondsSince(sorted[i].date) > within) return std::nullopt;
  return std::make_pair(sorted[i - 1], sorted[i]);
}

std::vector<GrowthSample> sortedByDate(std::vector<GrowthSample> samples) {
  return sortedByRecordDate(std::move(samples));
}

}  // namespace bm::GrowthMath
