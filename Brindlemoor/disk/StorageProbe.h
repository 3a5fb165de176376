#pragma once

#include <functional>
#include <optional>
#include <string>

#include "disk/StorageReport.h"

namespace bm {

// The standard output of a local snapshot listing that ran and succeeded;
// nothing when the listing could not run or failed.
using SnapshotListReader = std::function<std::optional<std::string>()>;

class PathPolicy;
class SnapshotCommandRunner;

// The local snapshots the runner lists, one name a line; nothing when the
// tool is missing or its run failed (a failure is never "no snapshots").
std::optional<std::string> readLocalSnapshotList(SnapshotCommandRunner& runner);
// Through the Time Machine utility, which this system does not have.
std::optional<std::string> readLocalSnapshotList();

// The storage report of the volume that holds the home folder of `paths`.
// Blocking (the snapshot listing, and the developer folder when asked):
// never on the main thread. Nothing when the volume cannot be read.
std::optional<StorageReport> probeStorage(const PathPolicy& paths, bool homeAccessAvailable, bool measureDeveloper);

// The same with the given listing.
std::optional<StorageReport> probeStorageAt(const PathPolicy& paths, bool homeAccessAvailable, bool measureDeveloper,
                                            const SnapshotListReader& readSnapshots);

}  // namespace bm
