#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "disk/SystemDataLocations.h"
#include "disk/SystemDataMeasurement.h"
#include "platform/Date.h"

namespace bm {

class PathPolicy;

namespace SystemData {

// Where and how one System Data run measures; tests point it at a fixture.
struct MeasureEnvironment {
  std::string root = "/";  // the system locations lie below it
  // The user's home folder and the app's rules for it: its protected places
  // stay out of every row.
  std::shared_ptr<const PathPolicy> paths;
  // Which file system holds a path, one answer for all of it (live: the
  // mount table's, fileSystemOf): rows off the home folder's count nothing,
  // whichever of its btrfs subvolumes they lie in. None, or no answer for the
  // home folder: every row counts.
  std::function<std::optional<uint64_t>(const std::string& path)> fileSystemOf;
  std::function<std::vector<AccountHome>()> accounts;
  // The text of /proc/swaps: its swap files on the data volume are virtual
  // memory, one in the home folder too (the system's, which the home
  // folder's share leaves out). None: no swap file.
  std::function<std::string()> swaps;
  // The text of the system's os-release, which names the system itself.
  // None: no name.
  std::function<std::string()> osRelease;
  // The installed apps with their sizes and where their files lie (live:
  // the Apps page's own scanner), listed while the places are walked:
  // their files outside the home folder are Apps, and leave the places
  // that hold them. None: no apps, and no Apps figure.
  std::function<std::vector<InstalledApp>(const std::stop_token& stop)> apps;
  std::chrono::steady_clock::duration limit = std::chrono::seconds(45);
  std::function<Date()> now = Date::now;
  int workers = 1;  // at most this many rows are walked at once

  // The live system: "/", the home folder of `paths`, the mount table, the
  // password database, /proc/swaps, the os-release file, the installed apps
  // and one worker per processor.
  static MeasureEnvironment live(std::shared_ptr<const PathPolicy> paths);
};

// Measures every location in parallel until done, stopped or 45 s (on the
// monotonic clock) have passed, takes the apps' own files out of the places
// that hold them, and counts the other accounts.
SystemDataMeasurement measure(const std::stop_token& stop, const MeasureEnvironment& environment);

// What the measurement found outside the home folder besides the apps,
// every location summed less what lies inside the home folder, for the
// storage bar.
uint64_t outsideHomeSum(const SystemDataMeasurement& measurement);

}  // namespace SystemData
}  // namespace bm
