#pragma once

#include <optional>
#include <string>
#include <vector>

#include "disk/GrowthRecords.h"
#include "platform/Date.h"

namespace bm {

class PathPolicy;

struct Finding;
struct SweepTile;

// The rules by which the growth history keeps readings and snapshots. Pure;
// the history's model applies them on the main thread.

// What becomes of a reading offered to the history.
enum class RecordVerdict {
  recorded,
  noCapacity,   // capacity 0: not a real reading
  tooSoon,      // less than 870 s after the newest kept reading
  clockBehind,  // more than a day before the newest kept reading: shown, never kept
};
RecordVerdict recordVerdict(const std::vector<GrowthSample>& samples, const GrowthSample& sample);

// The moment retention counts from: the later of `now` and the newest kept
// reading, so a clock set back never drops readings newer than itself.
Date retentionReference(const std::vector<GrowthSample>& samples, Date now);

// The readings with `sample` kept (recordVerdict said recorded), retained
// against the later of its date and the newest reading.
std::vector<GrowthSample> samplesRecording(const std::vector<GrowthSample>& samples, const GrowthSample& sample);

// Whether a new reading replaces the one shown as current: free or available
// moved by 10 MiB or more, or the capacity changed at all.
bool isMeaningfulChange(const std::optional<GrowthSample>& latest, const GrowthSample& sample);

// Merges `snapshot` into the list: it replaces the newest one of its source
// taken less than 600 s before it, else it is added (also when it is dated
// before that one); then retention, counted from the newest snapshot. False,
// and no change, for a snapshot without folders or one equal to the one it
// would replace.
bool mergeSnapshot(std::vector<FolderSnapshot>& snapshots, const FolderSnapshot& snapshot);

// Whether the oldest reading or snapshot is at least a week old.
bool hasWeekOfHistory(const std::vector<GrowthSample>& samples, const std::vector<FolderSnapshot>& snapshots, Date now);

// The growth of used space over about the week before now (readings and
// snapshots in any order); nothing while the history is too short.
std::optional<WeekGrowth> computeWeekGrowth(const std::vector<GrowthSample>& samples,
                                            const std::vector<FolderSnapshot>& snapshots, Date now);

// The folders of a scan snapshot: the folders found directly in the home
// folder, in the findings' order.
std::vector<FolderSnapshot::Folder> scanSnapshotFolders(const std::vector<Finding>& findings,
                                                        const std::string& homePath);
// The folders of a Sweep snapshot: one per sized target of the tiles without
// warnings, at its first path (a catalogue template of the home of `paths`)
// cut before the first wildcard component.
std::vector<FolderSnapshot::Folder> sweepSnapshotFolders(const PathPolicy& paths, const std::vector<SweepTile>& tiles);

}  // namespace bm
