/*
 * Joins the home volume's space figures with facts about the system's snapshots into one storage
 * report. The volume is read first and the snapshot reader is called only if that worked. The
 * system's reader builds a runner afresh on each call, lists through it, and has the listing
 * turned into a grade, a count, a newest date and a size.
 */
#include "disk/StorageProbe.h"

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "disk/SnapperRunner.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "platform/Volume.h"

namespace bm {
namespace {

// One subvolume of a btrfs (or one file system elsewhere): the same device
// number.
bool sameDevice(const std::string& a, const std::string& b) {
  const std::optional<FileStatus> first = statPath(a);
  const std::optional<FileStatus> second = statPath(b);
  // Two paths that both fail to be read count as different, not as equal.
  return first && second && first->device == second->device;
}

}  // namespace

std::optional<StorageReport> probeStorage(const PathPolicy& paths, const SnapshotFactsReader& readSnapshots) {
  const std::string& home = paths.home();
  std::optional<VolumeSpace> space = volumeSpace(home);
  if (!space) return std::nullopt;
  StorageProbeInput input;
  input.totalCapacity = space->capacity;
  input.available = space->available;
  input.reservedBytes = space->reserved;
  input.reserveKind = space->reserveKind;
  if (readSnapshots) input.snapshots = readSnapshots();
  return buildStorageReport(input);
}

SnapshotFacts snapshotFacts(const LocalSnapshotListing& listing, bool timeshift, bool onHomeVolume) {
  SnapshotFacts facts;
  facts.onHomeVolume = onHomeVolume;
  switch (listing.kind) {
    case LocalSnapshotListing::Kind::unavailable:
      facts.availability = timeshift ? SnapshotAvailability::rootOnly : SnapshotAvailability::unavailable;
      return facts;
    case LocalSnapshotListing::Kind::failed:
      facts.availability = SnapshotAvailability::notListed;
      return facts;
    case LocalSnapshotListing::Kind::listed:
      break;
  }
  const std::vector<LocalSnapshot>& listed = listing.snapshots;
  facts.count = static_cast<int64_t>(listed.size());
  facts.availability = listed.empty() ? SnapshotAvailability::noSnapshots : SnapshotAvailability::measured;
  uint64_t held = 0;
  // One snapshot without a size withholds the sum: sizes 5, none and 7 bring held to 12, yet
  // heldBytes stays empty rather than give a partial figure.
  bool sized = !listed.empty();
  for (const LocalSnapshot& snapshot : listed) {
    if (snapshot.date && (!facts.newest || snapshot.date->secondsSince1970 > facts.newest->secondsSince1970))
      facts.newest = snapshot.date;
    if (!snapshot.bytes) sized = false;
    held = saturatingAdd(held, snapshot.bytes.value_or(0));
  }
  if (sized) facts.heldBytes = held;
  return facts;
}

SnapshotFacts readSnapshotFacts(SnapshotCommandRunner& runner, const std::function<bool()>& timeshift,
                                const std::string& home, const std::string& snapshotRoot) {
  const LocalSnapshotListing listing = LocalSnapshots::list(runner);
  // Timeshift is asked about only when snapper is unavailable, so a failed snapper listing stays
  // notListed even where Timeshift is set up.
  const bool managedElsewhere = listing.kind == LocalSnapshotListing::Kind::unavailable && timeshift && timeshift();
  const bool tool = listing.kind != LocalSnapshotListing::Kind::unavailable || managedElsewhere;
  SnapshotFacts facts = snapshotFacts(listing, managedElsewhere, tool && sameFileSystem(snapshotRoot, home));
  // Narrower than onHomeVolume: btrfs subvolumes share a file system but have their own device
  // numbers.
  facts.holdHomeFiles = listing.kind != LocalSnapshotListing::Kind::unavailable && sameDevice(snapshotRoot, home);
  return facts;
}

SnapshotFactsReader systemSnapshotFacts(const std::string& home) {
  // The reader keeps its own copy of home, so it may outlive the caller's string.
  return [home] {
    SnapperRunner runner;
    return readSnapshotFacts(
        runner, [] { return timeshiftInstalled(); }, home);
  };
}

}  // namespace bm
