// Plans a clean of 100 cache roots of 500 entries each, half the files hard
// links into the neighbouring root, and prints the time; the smaller runs
// show that planning stays linear in the number of roots. Usage:
//   bench_cleanup_plan [HOME_DIR]   (default /tmp/bm-bench-plan-home)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/ProgressCallback.h"
#include "cleanup/CleanPlanBuilder.h"
#include "fs/PathPolicy.h"

namespace {

constexpr int kRoots = 100;
constexpr int kEntries = 500;

void makeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

void writeFile(const std::string& path) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  if (write(fd, "cache", 5) != 5) std::perror(path.c_str());
  close(fd);
}

std::string rootName(int r) {
  char name[32];
  std::snprintf(name, sizeof name, "app%03d/Caches", r);
  return name;
}

// Every fifth entry is a folder of three files (one item); the other files of
// an odd root are hard links of the even root before it.
void generate(const std::string& home) {
  const std::string marker = home + "/.generated";
  if (access(marker.c_str(), F_OK) == 0) return;
  std::fprintf(stderr, "generating %s ...\n", home.c_str());
  for (int r = 0; r < kRoots; ++r) {
    const std::string root = home + "/bench-plan/" + rootName(r);
    makeDirs(root);
    for (int e = 0; e < kEntries; ++e) {
      const std::string entry = root + "/e" + std::to_string(e);
      if (e % 5 == 0) {
        makeDirs(entry);
        for (int f = 0; f < 3; ++f) writeFile(entry + "/f" + std::to_string(f));
      } else if (r % 2 == 1) {
        const std::string original = home + "/bench-plan/" + rootName(r - 1) + "/e" + std::to_string(e);
        if (link(original.c_str(), entry.c_str()) != 0) std::perror(entry.c_str());
      } else {
        writeFile(entry);
      }
    }
  }
  writeFile(marker);
}

void planRoots(const bm::PathPolicy& paths, const char* pattern, int roots) {
  bm::Target target;
  target.id = "bench";
  target.paths = {bm::PathSpec{"bench", std::nullopt, std::nullopt, "~/bench-plan", pattern, {}, true}};
  bm::ClosureProgressCallback quiet([](const bm::ProgressEvent&) {});
  const auto start = std::chrono::steady_clock::now();
  const bm::CleanPlan plan = bm::buildCleanPlan(paths, {target}, quiet);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%3d roots: %6zu items, %zu errors, %8.3f s, %6.1f us per item, %llu physical, %llu freeable\n", roots,
              plan.paths.size(), plan.errors.size(), seconds, seconds * 1e6 / static_cast<double>(plan.paths.size()),
              static_cast<unsigned long long>(plan.physicalTotal()),
              static_cast<unsigned long long>(plan.plannedFreeableBytes));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string home = argc > 1 ? argv[1] : "/tmp/bm-bench-plan-home";
  makeDirs(home);
  generate(home);
  setenv("BM_HOME", home.c_str(), 1);  // before anything reads the home folder
  const bm::PathPolicy paths(bm::HomePaths::ofProcess());

  planRoots(paths, "app0[0-9][0-9]/Caches", kRoots);  // warm the cache
  planRoots(paths, "app00[0-9]/Caches", 10);
  planRoots(paths, "app0[0-4][0-9]/Caches", 50);
  planRoots(paths, "app0[0-9][0-9]/Caches", kRoots);
  return 0;
}
