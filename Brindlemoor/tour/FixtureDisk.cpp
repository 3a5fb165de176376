#include "tour/FixtureDisk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>

#include "app/AppContext.h"
#include "apps/AppScanner.h"
#include "disk/SnapperRunner.h"
#include "disk/StorageProbe.h"
#include "disk/SystemDataLocations.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/SystemDataCenter.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "reviews/LargeOldModel.h"
#include "scan/ReviewHomeWalk.h"

namespace bm {
namespace {

// A small disk that the fixture home and the system below fit, with ext4's
// 5 % kept back for root: System is the named parts and what the system
// keeps in /var/lib.
constexpr uint64_t kCapacity = 64'000'000'000;
constexpr uint64_t kAvailable = 41'300'000'000;
constexpr uint64_t kReserved = 3'200'000'000;
// The same disk as a btrfs keeps no reserve for root: what it keeps back is
// the free room of its metadata chunks (two copies of 1 GiB on a 64 GB
// btrfs, about a quarter of it in use with this much written).
constexpr uint64_t kBtrfsMetadataRoom = 1'560'000'000;

std::atomic<uint64_t>& taken() {
  static std::atomic<uint64_t> bytes{0};
  return bytes;
}

std::atomic<bool>& snapshotted() {
  static std::atomic<bool> on{false};
  return on;
}

// The large files of the fixture home that nobody opened for long, measured
// on disk; their last use comes from the fixture, since a file made today is
// never old by its own dates. Only files the app's walk of the home meets:
// it passes by folders of backups, so ~/Backups holds none of them.
LargeOldReport fixtureLargeOld(const std::string& home) {
  using Kind = LastUseEvidence::Kind;
  struct Aged {
    const char* relative;
    Kind kind;
    double daysAgo;
  };
  static constexpr Aged kAged[] = {
      {"VMs/windows-11-dev.qcow2", Kind::fileTimesOnly, 640},
      {"Videos/Wedding/Ceremony full.mkv", Kind::opened, 900},
  };
  const double now = tourMoment().secondsSince1970;
  LargeOldReport report;
  for (const Aged& aged : kAged) {
    const std::string path = home + "/" + aged.relative;
    const std::optional<FileStatus> status = statPath(path);
    if (!status) continue;
    report.items.push_back({path,
                            status->allocatedBytes(),
                            classifyLargeOldKind(path),
                            false,
                            {aged.kind, Date::fromSeconds(now - aged.daysAgo * 86'400)},
                            status->device,
                            status->inode});
  }
  std::stable_sort(report.items.begin(), report.items.end(),
                   [](const LargeOldItem& a, const LargeOldItem& b) { return a.physicalBytes > b.physicalBytes; });
  report.cutoff = Date::fromSeconds(now - 365 * 86'400.0);
  return report;
}

}  // namespace

void setFixtureDiskTaken(uint64_t bytes) {
  taken() = bytes;
}

void setFixtureDiskSnapshotted(bool on) {
  snapshotted() = on;
}

namespace {

// snapper's snapshots of the tour's btrfs, newest first: taken on its timer
// and around an update and a new kernel, each dated days before the tour's
// moment at a time of day of its own.
struct StagedSnapshot {
  const char* number;
  int daysBefore;
  int hour, minute, second;
  const char* description;
  const char* cleanup;
  uint64_t heldBytes;
};

constexpr StagedSnapshot kSnapper[] = {
    {"48", 2, 9, 0, 0, "timeline", "timeline", 52'428'800},
    {"47", 3, 18, 12, 40, "apt", "number", 1'288'490'188},
    {"46", 3, 18, 9, 2, "apt", "number", 3'435'973'837},
    {"45", 7, 8, 0, 0, "timeline", "timeline", 734'003'200},
    {"44", 17, 21, 44, 10, "before kernel 6.12", "number", 2'147'483'648},
};

// When `snapshot` was taken, in local time.
tm takenAt(const StagedSnapshot& snapshot) {
  const time_t moment = static_cast<time_t>(tourMoment().secondsSince1970);
  tm day{};
  ::localtime_r(&moment, &day);
  day.tm_mday -= snapshot.daysBefore;
  day.tm_hour = snapshot.hour;
  day.tm_min = snapshot.minute;
  day.tm_sec = snapshot.second;
  day.tm_isdst = -1;
  const time_t taken = ::mktime(&day);
  ::localtime_r(&taken, &day);
  return day;
}

}  // namespace

LocalSnapshotListing fixtureSnapperListing() {
  std::vector<LocalSnapshot> listed;
  for (const StagedSnapshot& snapshot : kSnapper) {
    tm taken = takenAt(snapshot);
    listed.push_back(LocalSnapshot{snapshot.number, snapshot.description, snapshot.cleanup,
                                   Date::fromSeconds(static_cast<double>(::mktime(&taken))), snapshot.heldBytes});
  }
  return LocalSnapshotListing::listed(std::move(listed));
}

std::string fixtureSnapperLines() {
  std::string lines;
  for (const StagedSnapshot& snapshot : kSnapper) {
    const tm taken = takenAt(snapshot);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &taken);
    lines += std::string(snapshot.number) + "|" + date + "|" + snapshot.description + "|" + snapshot.cleanup + "|" +
             std::to_string(snapshot.heldBytes) + "\n";
  }
  return lines;
}

SnapshotFacts fixtureSnapperFacts() {
  SnapshotFacts facts = snapshotFacts(fixtureSnapperListing(), false, true);
  facts.holdHomeFiles = true;
  return facts;
}

namespace {

StorageReport diskReport(bool withSnapshots) {
  // The snapshots hold blocks the live files no longer use: the btrfs is
  // that much larger, so the same home and system leave the same space free
  // as in every other picture of the same moment. It keeps back less than
  // ext4 does for root; the difference counts as used there, in System
  // Data's unexplained rest (btrfs's own metadata among it).
  uint64_t held = 0;
  if (withSnapshots)
    for (const StagedSnapshot& snapshot : kSnapper) held += snapshot.heldBytes;
  const uint64_t used = std::min<uint64_t>(taken(), kAvailable);
  StorageProbeInput input;
  input.totalCapacity = kCapacity + held;
  input.available = kAvailable - used;
  input.reservedBytes = withSnapshots ? kBtrfsMetadataRoom : kReserved;
  input.reserveKind = withSnapshots ? ReserveKind::forMetadata : ReserveKind::forRoot;
  StorageReport report = buildStorageReport(input);
  if (withSnapshots) report.snapshots = fixtureSnapperFacts();
  return report;
}

}  // namespace

StorageReport fixtureDiskReport() {
  return diskReport(snapshotted());
}

StorageReport fixtureSnapshottedDiskReport() {
  return diskReport(true);
}

std::optional<StorageReport> fixtureStorage(bool) {
  return fixtureDiskReport();
}

uint64_t fixtureAppsOutsideHome(const AppContext& context) {
  static const uint64_t bytes = [&] {
    const std::shared_ptr<const PathPolicy>& paths = context.paths();
    const AppFolders folders = AppFolders::live(paths->paths());
    AppScanner scanner(AppScanner::Environment::live(folders, paths));
    const std::string root = folders.systemRoot.empty() ? "/" : folders.systemRoot;
    return SystemData::appsOutsideHome(scanner.scan({}), paths->home(), SystemData::locationTable(root), {}).bytes;
  }();
  return bytes;
}

SystemDataMeasurement fixtureSystemData(Date measuredAt, const AppContext& context) {
  using Kind = SystemDataPart::Kind;
  SystemDataMeasurement measurement;
  // Each place besides the apps' own files, which are Apps.
  measurement.locations = {
      {Kind::operatingSystem, 6'180'000'000},  // /usr and /etc
      {Kind::virtualMemory, 1'073'741'824},    // a 1 GiB /swapfile
      {Kind::startup, 286'000'000},            // /boot
      {Kind::developerTools, 2'140'000'000},   // /usr/local and /opt
      {Kind::updates, 480'000'000},            // apt's downloaded packages
      {Kind::systemCaches, 1'930'000'000},     // /var/cache, /var/log, /var/tmp, /tmp
      {Kind::sharedLibrary, 3'260'000'000},    // system Flatpaks and snaps
  };
  measurement.applicationsBytes = fixtureAppsOutsideHome(context);
  measurement.otherAccounts = 0;
  measurement.systemName = "Debian GNU/Linux";
  measurement.measuredAt = measuredAt;
  return measurement;
}

Date tourMoment() {
  static const Date moment = [] {
    const time_t now = ::time(nullptr);
    tm day{};
    ::localtime_r(&now, &day);
    day.tm_hour = 23;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    return Date::fromSeconds(static_cast<double>(::mktime(&day)));
  }();
  return moment;
}

std::vector<GrowthSample> fixtureGrowthReadings(Date now, double freeNow, double perDay) {
  constexpr double kDay = 86'400;
  constexpr double kGiB = 1073741824.0;
  const Date swept = tourMoment().addingSeconds(fixtureReclaimAfter);
  std::vector<GrowthSample> samples;
  for (double ago = 30 * kDay; ago >= 0; ago -= 900) {
    double free = freeNow + perDay * kGiB * ago / kDay;
    // The newest reading is the disk's now.
    if (ago > 0) free += 0.15 * kGiB * ((static_cast<int>(ago / 900) * 7919) % 13 - 6) / 6;
    if (swept < now && now.addingSeconds(-ago) < swept) free -= static_cast<double>(fixtureSweptBytes);
    samples.push_back(
        GrowthSample(now.addingSeconds(-ago), static_cast<uint64_t>(free), static_cast<uint64_t>(free), kCapacity));
  }
  return samples;
}

std::optional<GrowthReading> fixtureVolumeReading(Date date) {
  return GrowthReading{GrowthSample(date, kAvailable, kAvailable, kCapacity), std::string("Linux")};
}

WorthALookFinders fixtureWorthFinders(std::shared_ptr<const PathPolicy> paths) {
  WorthALookFinders finders = WorthALookFinders::live(std::move(paths));
  finders.walkHome = [](const std::string& home, const std::stop_token& stop, const ReviewProgressHandler& progress) {
    return ReviewHomeWalk::make(home, kTourWalkSeconds, stop, progress);
  };
  // Looked for in no folder: never this machine's snapper.
  finders.snapshots = std::make_shared<SnapperRunner>(std::string());
  finders.timeshift = [] { return false; };
  finders.findLargeOld = [](const ReviewHomeWalk& walk, const std::stop_token&) { return fixtureLargeOld(walk.home); };
  return finders;
}

void dateFolders(const std::string& root, time_t when) {
  namespace fs = std::filesystem;
  const timespec times[2] = {{when, 0}, {when, 0}};
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_directory(error)) ::utimensat(AT_FDCWD, it->path().c_str(), times, AT_SYMLINK_NOFOLLOW);
  ::utimensat(AT_FDCWD, root.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

AppContext::DiskCentres fixtureDiskCentres() {
  AppContext::DiskCentres disk;
  disk.systemData = [](const AppContext& context) {
    SystemDataCenter::Environment system =
        SystemDataCenter::Environment::live(context.paths(), context.preferences(), context.workers());
    system.now = tourMoment;
    system.measure = [&context](const std::stop_token&) { return fixtureSystemData(tourMoment(), context); };
    return std::make_unique<SystemDataCenter>(std::move(system));
  };
  disk.growth = [](const AppContext& context) {
    GrowthHistory::Environment growth = GrowthHistory::Environment::live(context.paths()->home(), context.workers());
    growth.now = tourMoment;
    growth.readVolume = fixtureVolumeReading;
    growth.lookAtVolume = [](Date date) -> std::optional<GrowthSample> { return fixtureVolumeReading(date)->sample; };
    return std::make_unique<GrowthHistory>(context.stateFile("growth.json"), std::move(growth));
  };
  return disk;
}

}  // namespace bm
