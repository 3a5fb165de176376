// The quick storage probe and a System Data measurement of this system,
// against the reference walker over the same folders.
//
//   bench_walklimit is built beside this program (bench/walklimit.c)
//   build/bench/bench/bench_system_data [WALKLIMIT] [ROUNDS] [FIXTURE]
//
// The probe runs 200 times (median). The measurement and walklimit (one run
// per location folder, one thread per processor, one after the other) warm
// once, then alternate ROUNDS times (default 5); the figures are medians.
// While the measurement runs, a sampler counts the open descriptors.
// The same comparison then runs on FIXTURE (default ~/.cache/bm-bench-systemdata),
// a root whose location folders hold 150,000 entries in all, generated on
// first use, for a throughput figure that process start-up does not swamp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "disk/StorageProbe.h"
#include "disk/SystemDataMeasure.h"
#include "fs/ParallelWalk.h"
#include "fs/PathPolicy.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

// The rows the measurement walks: those on the data volume.
std::vector<std::string> measuredFolders(const bm::SystemData::MeasureEnvironment& environment) {
  std::vector<std::string> folders;
  const std::vector<bm::SystemData::LocationSpec> rows = bm::SystemData::locationTable(environment.root);
  // Rows off the home folder's file system count nothing, as in the measure.
  std::optional<uint64_t> data;
  if (environment.fileSystemOf && environment.paths) data = environment.fileSystemOf(environment.paths->home());
  for (const auto& row : rows) {
    struct stat st;
    if (!bm::SystemData::isReadable(row.path) || ::lstat(row.path.c_str(), &st) != 0) continue;
    if (data && environment.fileSystemOf(row.path) != data) continue;
    folders.push_back(row.path);
  }
  // A folder inside another one is walked with it (apt's archives in the cache).
  const std::vector<std::string> all = folders;
  std::erase_if(folders, [&all](const std::string& inner) {
    return std::any_of(all.begin(), all.end(),
                       [&inner](const std::string& outer) { return inner.rfind(outer + "/", 0) == 0; });
  });
  return folders;
}

void makeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0755);
  ::mkdir(path.c_str(), 0755);
}

// Folders of 100 small files below each location folder of `root`.
bool makeFixture(const std::string& root) {
  struct stat st;
  if (::stat((root + "/.complete").c_str(), &st) == 0) return true;
  std::printf("generating %s ...\n", root.c_str());
  const std::vector<std::pair<std::string, int>> spread = {
      {"usr/local", 500}, {"opt", 300},    {"var/cache", 350}, {"var/cache/apt/archives", 50},
      {"var/log", 150},   {"var/tmp", 50}, {"tmp", 100}};
  for (const auto& [folder, count] : spread) {
    for (int b = 0; b < count; ++b) {
      const std::string mid = root + "/" + folder + "/folder-" + std::to_string(b);
      makeDirectories(mid);
      for (int c = 0; c < 100; ++c) {
        int fd = ::open((mid + "/file-" + std::to_string(c)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        if (c % 10 == 0) (void)!::write(fd, "data", 4);
        ::close(fd);
      }
    }
  }
  int fd = ::open((root + "/.complete").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  return true;
}

}  // namespace

void compare(const bm::SystemData::MeasureEnvironment& environment, const std::string& walklimit, int rounds) {
  const std::vector<std::string> folders = measuredFolders(environment);
  const int processors = bm::activeProcessorCount();
  const size_t rows = bm::SystemData::locationTable(environment.root).size() + 1;
  std::printf("folders on the data volume: %zu; workers: %d of %d processors for %zu rows\n", folders.size(),
              bm::walkWorkerCount(environment.workers, processors, rows), processors, rows);

  auto measureOnce = [&](int& peak) {
    double seconds = 0;
    bool complete = true;
    peak = std::max(peak, bench::peakDescriptors([&] {
                      auto start = Clock::now();
                      complete = bm::SystemData::measure({}, environment).complete;
                      seconds = secondsSince(start);
                    }));
    if (!complete) std::printf("  (a walk was cut short)\n");
    return seconds;
  };
  auto referenceOnce = [&] {
    double seconds = 0;
    for (const std::string& folder : folders) seconds += bench::timeWalklimit(walklimit, folder, processors);
    return seconds;
  };

  int mostDescriptors = 0;
  measureOnce(mostDescriptors);
  referenceOnce();
  std::vector<double> ours, reference;
  for (int i = 0; i < rounds; ++i) {
    ours.push_back(measureOnce(mostDescriptors));
    reference.push_back(referenceOnce());
  }
  std::printf("measurement: median %.3f s; walklimit over the same folders: median %.3f s; ratio %.2f\n", median(ours),
              median(reference), median(ours) / median(reference));
  std::printf("peak extra descriptors while measuring: %d\n", mostDescriptors);
}

int main(int argc, char** argv) {
  const std::string walklimit = argc > 1 ? argv[1] : bench::defaultWalklimit();
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  // Not below /tmp: that is one of the locations measured on this system.
  const char* home = std::getenv("HOME");
  const std::string fixture = argc > 3 ? argv[3] : std::string(home ? home : "/root") + "/.cache/bm-bench-systemdata";

  const auto paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths::ofProcess());
  std::vector<double> probes;
  for (int i = 0; i < 200; ++i) {
    auto start = Clock::now();
    auto report = bm::probeStorage(*paths);
    probes.push_back(secondsSince(start));
    if (!report) return 1;
  }
  std::printf("quick probe: median %.3f ms, slowest %.3f ms (200 runs)\n", median(probes) * 1000,
              *std::max_element(probes.begin(), probes.end()) * 1000);

  bm::SystemData::MeasureEnvironment environment = bm::SystemData::MeasureEnvironment::live(paths);
  std::printf("-- this system\n");
  compare(environment, walklimit, rounds);
  if (!makeFixture(fixture)) return 1;
  environment.root = fixture;
  struct stat st;
  if (::stat(fixture.c_str(), &st) == 0)
    environment.fileSystemOf = [device = static_cast<uint64_t>(st.st_dev)](const std::string&) {
      return std::optional<uint64_t>(device);
    };
  std::printf("-- %s\n", fixture.c_str());
  compare(environment, walklimit, rounds);
  return 0;
}
