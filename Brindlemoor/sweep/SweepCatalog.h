#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cleanup/ScanResult.h"
#include "cleanup/Target.h"
#include "sweep/SweepTile.h"

namespace bm {

// How the Sweep reads the cleanup catalogue: which kind each target belongs
// to, the tile of a catalogue kind, and the measurement joined for the
// caches page.

// developer, appCaches or redownloads, as the target's row declares it;
// nothing for a target that never takes part in a sweep.
std::optional<SweepTile::Kind> sweepKindOfTarget(const Target& target);

// The catalogue with only the targets of `kind` enabled.
std::vector<Target> targetsOfKind(const std::vector<Target>& catalog, SweepTile::Kind kind);

// A measurement can list one target (or one target's path) more than once;
// adding them would count one folder twice, so every reader keeps the
// largest figure per target and per target and path ("target/path").
std::map<std::string, uint64_t> largestBytesPerTarget(const ScanResult& result);
std::map<std::string, uint64_t> largestBytesPerPath(const ScanResult& result);

// The tile of a catalogue kind from its measurement, nothing left out yet.
SweepTile sweepCatalogTile(SweepTile::Kind kind, const ScanResult& result, const std::vector<Target>& catalog);

// The measurements of the catalogue kinds (developer, appCaches,
// redownloads) joined into one; nothing when none is given.
std::optional<ScanResult> joinCatalogParts(const std::map<SweepTile::Kind, ScanResult>& parts);

// The whole catalogue, each target enabled only when it is one of the
// tile's moving targets and not skipped now.
std::vector<Target> sweepTargetsForTile(const SweepTile& tile, const std::vector<Target>& catalog,
                                        const std::set<std::string>& skipped);

}  // namespace bm
