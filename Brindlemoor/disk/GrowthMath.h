#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "disk/GrowthRecords.h"
#include "platform/Date.h"

namespace bm {

// The stateless arithmetic of the growth history. Pure; any thread. Nothing
// here reads the clock: callers pass the present moment.
namespace GrowthMath {

// One dated value of a drawn series (bytes of used or free space).
struct Point {
  Date date;
  double value = 0;
  bool operator==(const Point&) const = default;
};

// A sudden rise of free space: the index of the first reading after it and
// its confirmed size in bytes.
struct Jump {
  size_t index = 0;
  double size = 0;
  bool operator==(const Jump&) const = default;
};

inline constexpr double day = 86400;
inline constexpr double week = 604800;
inline constexpr double retention = 7776000;  // 90 days

// 0 for an empty list; the middle value, or the mean of the two middle ones.
double median(std::vector<double> values);

// Readings sorted by date, oldest first.
std::vector<Jump> freeSpaceJumps(const std::vector<GrowthSample>& samples);
// Theil–Sen trend of free space in bytes per day over quarter-day medians,
// with jumps taken out first; nothing when no trend can be estimated.
std::optional<double> freeSpaceSlope(const std::vector<GrowthSample>& samples);

// Readings between start and end (both included) reduced to one median point
// per slice of `buckets` equal slices; empty slices give no point.
std::vector<Point> sparklinePoints(const std::vector<GrowthSample>& samples, Date start, Date end, int buckets);
std::vector<Point> freeSpacePoints(const std::vector<GrowthSample>& samples, Date start, Date end, int buckets);

// The readings dated from now − 90 days to now + 1 day, oldest first (equal
// dates keep their order).
std::vector<GrowthSample> retainedSamples(const std::vector<GrowthSample>& samples, Date now);
// The snapshots dated from now − 90 days on (no upper bound), oldest first.
std::vector<FolderSnapshot> retainedSnapshots(std::vector<FolderSnapshot> snapshots, Date now);

// The growth of the folder with `key` over about a week, from the scan
// snapshots, else the Sweep snapshots; nothing when neither can tell.
std::optional<int64_t> folderGrowth(const std::string& key, const std::vector<FolderSnapshot>& snapshots, Date now);

// The folders that grew since about a week before now, largest first, each
// less what its listed sub-folders grew; at least 100 MiB each.
std::vector<GrowthContributor> weekContributors(const std::vector<FolderSnapshot>& snapshots, Date since, Date now);

// The readings just before and after the most recent jump, when the newest
// reading is at most `within` seconds after it. Readings in any order.
std::optional<std::pair<GrowthSample, GrowthSample>> recentJump(const std::vector<GrowthSample>& samples,
                                                                double within);

// The readings sorted by date, oldest first, equal dates in their order.
std::vector<GrowthSample> sortedByDate(std::vector<GrowthSample> samples);

}  // namespace GrowthMath

}  // namespace bm
