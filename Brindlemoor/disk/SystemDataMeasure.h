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
  // The device of the data volume (the one holding the home folder): rows on
  // another device count nothing. Absent: every row counts.
  std::optional<uint64_t> dataDevice;
  std::function<std::vector<AccountHome>()> accounts;
  // The text of /proc/swaps: its swap files on the data volume are virtual
  // memory (one in the home folder is the home scan's). None: no swap file.
  std::function<std::string()> swaps;
  // The text of the system's os-release, which names the system itself.
  // None: no name.
  std::function<std::string()> osRelease;
  std::chrono::steady_clock::duration limit = std::chrono::seconds(45);
  std::function<Date()> now = Date::now;
  int workers = 1;  // at most this many rows are walked at once

  // The live system: "/", the home folder of `paths` and its device, the
  // password database, /proc/swaps, the os-release file and one worker per
  // processor.
  static MeasureEnvironment live(std::shared_ptr<const PathPolicy> paths);
};

// Measures every location in parallel until done, stopped or 45 s (on the
// monotonic clock) have passed and counts the other accounts.
SystemDataMeasurement measure(const std::stop_token& stop, const MeasureEnvironment& environment);

// What the measurement found outside the home folder, every location
// summed, for the storage bar.
uint64_t outsideHomeSum(const SystemDataMeasurement& measurement);

}  // namespace SystemData
}  // namespace bm
