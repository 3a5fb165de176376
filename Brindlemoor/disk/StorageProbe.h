#pragma once

#include <functional>
#include <optional>
#include <string>

#include "disk/LocalSnapshots.h"
#include "disk/StorageReport.h"

namespace bm {

class PathPolicy;

// Reads the snapshot facts of a report; blocking (it may run snapper).
using SnapshotFactsReader = std::function<SnapshotFacts()>;

// The storage report of the volume that holds the home folder of `paths`,
// with the facts `readSnapshots` gives (none given: no snapshots known).
// Nothing when the volume cannot be read; then no snapshot tool runs.
std::optional<StorageReport> probeStorage(const PathPolicy& paths, const SnapshotFactsReader& readSnapshots = {});

// The facts of one listing: snapper's when it is set up, else Timeshift's
// when `timeshift` says it keeps snapshots, else none.
SnapshotFacts snapshotFacts(const LocalSnapshotListing& listing, bool timeshift, bool onHomeVolume);

// Lists through `runner` (snapper's root configuration, the listing Worth a
// look runs) and tells whether `snapshotRoot` (the file system that
// configuration keeps, "/") is the one holding `home`, and whether its
// snapshots hold `home`'s files too (the same subvolume).
SnapshotFacts readSnapshotFacts(SnapshotCommandRunner& runner, const std::function<bool()>& timeshift,
                                const std::string& home, const std::string& snapshotRoot = "/");

// The reader of this system: snapper in the system's program folders,
// Timeshift's settings file, the root file system.
SnapshotFactsReader systemSnapshotFacts(const std::string& home);

}  // namespace bm
