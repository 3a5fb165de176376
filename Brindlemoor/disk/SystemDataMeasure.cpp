/*
 * Measures the system's places on disk and gathers the figures into one measurement. measure()
 * turns the location table into rows, which workers walk while a separate thread lists the
 * installed apps, both under one deadline. Once both have ended, it takes the apps' files out of
 * the places that hold them, so their bytes don't stand in two figures. live() supplies the real
 * machine's sources, and outsideHomeSum() reduces a finished measurement to a single total.
 */
#include "disk/SystemDataMeasure.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "apps/AppScanner.h"
#include "base/Cancellation.h"
#include "base/SaturatingAdd.h"
#include "fs/ParallelWalk.h"
#include "fs/PathPolicy.h"
#include "fs/WorkQueue.h"
#include "platform/BoundedFile.h"
#include "platform/SwapFiles.h"
#include "platform/Volume.h"

namespace bm::SystemData {
namespace {

// The folder that holds the home folder ("/home" for "/home/ada/").
std::string usersFolderOf(std::string home) {
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const size_t slash = home.rfind('/');
  // A home directly below the root, such as "/root", has its last slash at 0; cutting there would
  // leave an empty path, so the root itself is the answer.
  return slash == 0 || slash == std::string::npos ? "/" : home.substr(0, slash);
}

}  // namespace

MeasureEnvironment MeasureEnvironment::live(std::shared_ptr<const PathPolicy> paths) {
  MeasureEnvironment environment;
  // The mount table is read once here and shared by every copy of the function below, so volumes
  // mounted later don't show up in this environment.
  auto mounts = std::make_shared<const std::vector<MountEntry>>(currentMounts());
  environment.fileSystemOf = [mounts](const std::string& path) { return bm::fileSystemOf(*mounts, path); };
  environment.paths = std::move(paths);
  environment.accounts = passwordDatabaseHomes;
  environment.swaps = [] { return readBoundedFile("/proc/swaps", kConfigFileSizeLimit).contents.value_or(""); };
  environment.osRelease = [] { return readOSRelease("/"); };
  // Captures the member, because the parameter was moved from above. The copied pointer keeps the
  // policy alive for as long as this function exists.
  environment.apps = [paths = environment.paths](const std::stop_token& stop) {
    AppScanner scanner(AppScanner::Environment::live(AppFolders::live(paths->paths()), paths));
    return scanner.scan(stop);
  };
  environment.workers = activeProcessorCount();
  return environment;
}

SystemDataMeasurement measure(const std::stop_token& stop, const MeasureEnvironment& environment) {
  // The clock starts before the swap list is read, so that time counts against the limit too.
  const DeadlineStop limited(stop, std::chrono::steady_clock::now() + environment.limit);

  if (!environment.paths) throw std::logic_error("System Data was given no path policy.");
  const PathPolicy& paths = *environment.paths;

  const std::vector<std::string> swaps =
      environment.swaps ? swapFilesListed(environment.swaps()) : std::vector<std::string>{};
  const std::vector<LocationSpec> rows = locationTable(environment.root, swaps);
  OnDataVolume onDataVolume;
  // The home folder's file system is looked up once and each path is compared with it. Without an
  // answer the filter stays empty, which lets every row count.
  if (environment.fileSystemOf)
    if (const std::optional<uint64_t> data = environment.fileSystemOf(paths.home()))
      onDataVolume = [&environment, data](const std::string& path) { return environment.fileSystemOf(path) == data; };
  LocationResults results;
  WorkQueue queue(rows.size());
  raiseOpenFileLimit();
  std::vector<InstalledApp> apps;
  {
    // Declared after `apps` and inside this block: leaving the block joins the thread, so the list
    // is complete before it is read below and outlives the thread that writes it.
    std::jthread listing;
    if (environment.apps) listing = std::jthread([&] { apps = environment.apps(limited.token()); });
    runConcurrently(walkWorkerCount(environment.workers, activeProcessorCount(), rows.size()), [&](int) {
      while (std::optional<size_t> index = queue.next())
        measureLocation(paths, *index, rows, limited.token(), results, onDataVolume);
    });
  }

  SystemDataMeasurement measurement;
  measurement.locations = std::move(results.locations);
  measurement.systemInHomeBytes = results.inHome;
  measurement.complete = results.complete;
  if (environment.apps) {
    // An app's files are Apps: the place that holds them names the rest.
    const AppsOutsideHome placed = appsOutsideHome(apps, paths.home(), rows, onDataVolume);
    // The subtraction stops at zero: a place measured at 300 bytes with 500 bytes of apps becomes
    // 0 instead of wrapping round to a huge unsigned number.
    for (const auto& [kind, bytes] : placed.inPlaces)
      if (auto found = measurement.locations.find(kind); found != measurement.locations.end())
        found->second -= std::min(found->second, bytes);
    measurement.applicationsBytes = placed.bytes;
    // A listing the limit stopped counts only some apps.
    if (limited.token().stop_requested()) measurement.complete = false;
  }
  measurement.otherAccounts =
      countOtherAccounts(usersFolderOf(paths.home()), paths.home(),
                         environment.accounts ? environment.accounts() : std::vector<AccountHome>{});
  if (environment.osRelease) measurement.systemName = systemName(environment.osRelease());
  measurement.measuredAt = environment.now();
  return measurement;
}

uint64_t outsideHomeSum(const SystemDataMeasurement& measurement) {
  uint64_t total = 0;
  for (const auto& [kind, bytes] : measurement.locations) total = saturatingAdd(total, bytes);
  // With 1000 bytes in the places and 200 of them in the home folder this gives 800; the smaller
  // value is subtracted so that the result can't drop below zero.
  return total - std::min(total, measurement.systemInHomeBytes);
}

}  // namespace bm::SystemData
