#pragma once

#include <time.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "disk/GrowthReading.h"
#include "disk/LocalSnapshots.h"
#include "disk/StorageReport.h"
#include "disk/SystemDataMeasurement.h"
#include "platform/Date.h"
#include "worth/WorthALookFinders.h"

namespace bm {

// As long as the tour's walks of the fixture home may take: far more than
// any machine needs, however busy, so none stops at its time limit and two
// runs measure the same home. The app's own limit still stands in what the
// pictures say; a picture of a walk stopped at it stages the stop itself.
inline constexpr double kTourWalkSeconds = 3600;

// The tour's disk: fixed capacity, free space and System Data in place of
// the machine's, so that two runs of the tour draw the same pictures
// whatever the machine's disk holds at the time.
StorageReport fixtureDiskReport();
// The same as a storage probe reads it, never this machine's disk.
std::optional<StorageReport> fixtureStorage(bool);
// Space a picture put on the tour's disk for a while (a big file it made in
// the fixture home): the disk's free space is that much less until it is
// set back to 0.
void setFixtureDiskTaken(uint64_t bytes);
// What snapper lists on a btrfs with quota groups: five snapshots of the
// root file system, which holds the home folder too, taken in the weeks
// before the tour's moment.
LocalSnapshotListing fixtureSnapperListing();
// The same snapshots as lines "number|date|description|cleanup|bytes", the
// date as snapper prints it: what the snapshots tour's stand-in snapper
// lists.
std::string fixtureSnapperLines();
SnapshotFacts fixtureSnapperFacts();
// With true, the tour's disk is such a btrfs, and its report says so, until
// it is set back to false: the same home, system and free space, on a disk
// larger by what the snapshots hold.
void setFixtureDiskSnapshotted(bool snapshotted);
StorageReport fixtureSnapshottedDiskReport();
// The tour's moment: 11 PM local time of the day it runs. Every run draws
// the same times of day, and the fixture home, dated from the start of that
// day, lies the same hours before it.
Date tourMoment();
// The fixture's installed apps' own files outside its home folder, as
// System Data measures them (the Apps of the storage bar and the map's
// ring): its apps scanned once.
uint64_t fixtureAppsOutsideHome(const AppContext& context);
// The tour's System Data: fixed places, and the fixture's apps outside its
// home folder.
SystemDataMeasurement fixtureSystemData(Date measuredAt, const AppContext& context);

// When the window's reclaims move (its Sweep's, then its findings'): this
// long after the tour's moment, once the Sweep's stages ran. Activity's
// pictures date them the same.
inline constexpr double fixtureReclaimAfter = 121;

// The tour disk's history, one for every picture that shows it: thirty
// days of readings every 15 minutes, free space falling by `perDay` GiB a
// day, a little unevenly, to `freeNow` bytes at `now`; when `now` lies after
// the window's Sweep, with the space it moved (its 16 items, Activity's
// Sweep entry) back since. Activity's pictures look `fixtureSweptAgo`
// after that Sweep.
inline constexpr double fixtureGrowthPerDay = 0.35;
inline constexpr uint64_t fixtureSweptBytes = 246'075'392;
inline constexpr double fixtureSweptAgo = 60;
std::vector<GrowthSample> fixtureGrowthReadings(Date now, double freeNow, double perDay);
// The free space of the tour's later day with little left, in bytes.
inline constexpr double fixtureLowFree = 8.2 * 1073741824.0;
std::optional<GrowthReading> fixtureVolumeReading(Date date);

// Worth a look's own finders over the fixture home, or over a review home
// laid from it, on the tour's system, which has no snapshot tool (the
// snapshots tour draws each state of that card with a stand-in).
WorthALookFinders fixtureWorthFinders(std::shared_ptr<const PathPolicy> paths);

// Dates `root` and every folder below it `when` (seconds since 1970), so
// that no folder of a home the tour lays looks recently changed.
void dateFolders(const std::string& root, time_t when);

// The tour context's System Data center and growth history, over the
// fixture disk in place of the machine's.
AppContext::DiskCentres fixtureDiskCentres();

}  // namespace bm
