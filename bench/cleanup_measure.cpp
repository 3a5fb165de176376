// Measures the catalogue over a generated home of 1,000,000 entries in the
// Linux locations the catalogue names, against the reference walker on the
// same tree with 8 threads and with 1, in the same run, alternating rounds,
// warm cache. Usage:
//   bench_cleanup_measure [HOME_DIR] [WALKLIMIT_BINARY] [ROUNDS]
// (defaults: /tmp/bm-bench-home, bench_walklimit built beside this program
// from bench/walklimit.c, 7 rounds). Target: within 1.3x `walklimit ROOT 8`.
// The machine's load average is printed before and after: compare on a
// quiet machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "base/ProgressCallback.h"
#include "cleanup/Catalog.h"
#include "cleanup/CatalogMeasure.h"
#include "fs/PathPolicy.h"

namespace {

// Paths relative to the home. Ten locations of 100,000 entries each make up the 1,000,000.
const char* const kLocations[] = {
    ".cache/pip",      ".npm/_cacache", ".cargo/registry/cache",  ".cargo/registry/src", ".gradle/caches",
    ".cache/go-build", ".cache/yarn",   ".cache/huggingface/hub", ".cache/torch",        ".cache/ruff",
};
constexpr int kFoldersPerLocation = 100;
constexpr int kFilesPerFolder = 999;  // + the folder itself: 100,000 entries per location

// Creates each parent in turn: "/tmp/x" is cut to "/tmp" and then used whole. Starting at 1 skips
// the leading slash, and mkdir failing on a folder that exists is ignored.
void makeDirs(const std::string& path) {
  std::string partial;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      partial = path.substr(0, i);
      mkdir(partial.c_str(), 0755);
    }
  }
}

// The marker alone decides whether the tree is built. After a change to the locations or counts,
// delete the marker or use another home, or the old tree is measured.
void generate(const std::string& home) {
  const std::string marker = home + "/.generated";
  if (access(marker.c_str(), F_OK) == 0) return;
  std::fprintf(stderr, "generating %s ...\n", home.c_str());
  for (const char* location : kLocations) {
    for (int d = 0; d < kFoldersPerLocation; ++d) {
      const std::string folder = home + "/" + location + "/d" + std::to_string(d);
      makeDirs(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        const std::string file = folder + "/f" + std::to_string(f);
        // Without O_EXCL a file that already exists is simply opened, so a run that was
        // interrupted can be repeated over its own leftovers.
        int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
          std::perror(file.c_str());
          std::exit(1);
        }
        // Files 0, 4, 8 up to 996 get one byte, 250 in each folder, and the rest stay empty. The
        // whole tree holds 250,000 bytes of content.
        if (f % 4 == 0 && write(fd, "x", 1) != 1) std::perror(file.c_str());
        close(fd);
      }
    }
  }
  // Written last, so a tree cut short by an error or an interruption has no marker and is
  // completed next time.
  close(open(marker.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
}

double secondsOf(const auto& body) {
  const auto start = bench::Clock::now();
  body();
  return bench::secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string home = argc > 1 ? argv[1] : "/tmp/bm-bench-home";
  const std::string walker = argc > 2 ? argv[2] : bench::defaultWalklimit();
  // atoi gives 0 for text that is not a number; raising it to 1 leaves the medians at least one
  // time to work on.
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  makeDirs(home);
  generate(home);
  setenv("BM_HOME", home.c_str(), 1);  // before anything reads the home folder
  const bm::PathPolicy paths(bm::HomePaths::ofProcess());

  const auto targets = bm::catalogTargets(bm::DistributionMode::direct);
  // Takes the progress events and does nothing, so no printing is timed.
  bm::ClosureProgressCallback quiet([](const bm::ProgressEvent&) {});
  const std::string walkCommand = walker + " " + home + " 1 > /dev/null";
  const std::string parallelWalkCommand = walker + " " + home + " 8 > /dev/null";

  uint64_t items = 0, bytes = 0;
  // Each call overwrites the two totals, so the counts printed at the end are those of the last
  // round.
  auto ours = [&] {
    const bm::ScanResult r = bm::measureCatalogTargets(paths, targets, quiet);
    items = r.itemCount;
    bytes = r.totalBytes;
  };
  // The returned closure keeps a reference to the command, not a copy. Pass only strings that
  // outlive it, as the two in main do; a temporary would be gone before the first call.
  auto run = [](const std::string& command) {
    return [&command] {
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "walklimit failed\n");
    };
  };
  auto reference = run(walkCommand);
  auto parallelReference = run(parallelWalkCommand);
  auto load = [] {
    // Starts at zero so that a failed getloadavg reads as 0. The first value is the average over
    // one minute.
    double averages[3] = {0, 0, 0};
    ::getloadavg(averages, 3);
    return averages[0];
  };
  ours();  // warm the cache
  reference();
  const double loadBefore = load();
  std::vector<double> oursTimes, referenceTimes, parallelTimes;
  // Each round times all three in turn, so a slow spell of the machine falls on all of them and
  // not on one side of the ratio.
  for (int round = 0; round < rounds; ++round) {
    oursTimes.push_back(secondsOf(ours));
    // The walker's times include starting a shell and the program, while the catalogue is measured
    // inside this process.
    parallelTimes.push_back(secondsOf(parallelReference));
    referenceTimes.push_back(secondsOf(reference));
  }
  const double a = bench::median(oursTimes), b = bench::median(parallelTimes), c = bench::median(referenceTimes);
  std::printf("%d rounds, load average %.1f before, %.1f after, %d processors online\n", rounds, loadBefore, load(),
              static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
  std::printf("measureCatalogTargets: %.3f s median (%llu entries, %llu bytes)\n", a,
              static_cast<unsigned long long>(items), static_cast<unsigned long long>(bytes));
  std::printf("walklimit ROOT 8:      %.3f s median\n", b);
  std::printf("walklimit ROOT 1:      %.3f s median\n", c);
  // Below 1 means the catalogue is faster than the walker: 0.52 s against 0.40 s gives 1.30x, just
  // at the target. The ratio is only printed, and the program returns 0 either way.
  std::printf("ratio to 8 threads:    %.2fx (target: within 1.3x)\n", a / b);
  std::printf("ratio to 1 thread:     %.2fx\n", a / c);
  return 0;
}
