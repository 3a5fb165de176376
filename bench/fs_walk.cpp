// The footprint walk (one walk, and the Sweep's FootprintWalks with one
// worker) against the reference walker, and the path-protection test on
// ASCII paths.
//
//   bench_fs_walk [--generate] [TREE] [WALKLIMIT]
//   bench_fs_walk --once TREE     one walk and its entry count, for timing the
//                                 whole process beside `bench_walklimit TREE 1`
//   bench_fs_walk --once-walks TREE   the same with FootprintWalks, one worker
//
// Walks TREE (default /tmp/bm-bench-walk) as it is: any folder, e.g. a
// gentree tree or /usr. With --generate, TREE is first filled with 30 × 50
// folders of 100 files each (151,530 entries), only when it does not exist,
// is empty, or holds the marker of an earlier generation; anything else is
// refused, so a mistyped path is never written into. The walk runs
// single-threaded in this process; walklimit runs with 1 thread. Both warm
// once, then alternate; the figures are medians.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "fs/CoreFileSystem.h"
#include "fs/FootprintWalks.h"
#include "fs/PathPolicy.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

bool isEmptyFolder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) empty = false;
  ::closedir(dir);
  return empty;
}

bool makeTree(const std::string& root) {
  struct stat st;
  if (::stat((root + "/.bm-bench-walk-complete").c_str(), &st) == 0) return true;
  if (::lstat(root.c_str(), &st) == 0 && !isEmptyFolder(root)) {
    std::fprintf(stderr, "%s is not empty and was not generated here: nothing written\n", root.c_str());
    errno = EEXIST;
    return false;
  }
  std::printf("generating %s ...\n", root.c_str());
  if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) return false;
  for (int a = 0; a < 30; ++a) {
    std::string top = root + "/top" + std::to_string(a);
    ::mkdir(top.c_str(), 0755);
    for (int b = 0; b < 50; ++b) {
      std::string mid = top + "/folder-" + std::to_string(b);
      ::mkdir(mid.c_str(), 0755);
      for (int c = 0; c < 100; ++c) {
        std::string file = mid + "/file-with-a-longer-name-" + std::to_string(c) + ".dat";
        int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        if (c % 10 == 0) (void)!::write(fd, "data", 4);
        ::close(fd);
      }
    }
  }
  int fd = ::open((root + "/.bm-bench-walk-complete").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  return true;
}

double timeWalk(const bm::PathPolicy& policy, const std::string& root, uint64_t& entries) {
  auto start = Clock::now();
  auto parent = bm::CoreFileSystem::openParent(root);
  auto parentStatus = bm::statFd(parent->fd.get());
  std::vector<std::string> warnings;
  bm::HardlinkLedger ledger;
  uint64_t total = 0;
  bm::CoreFileSystem::walkFootprint(policy, parent->fd.get(), parent->name, root, parentStatus->device, 0, {}, warnings,
                                    root, {}, ledger, {}, total);
  const double elapsed = secondsSince(start);
  entries = ledger.visited;
  return elapsed;
}

// The Sweep's walk of the same root, one worker.
double timeWalks(const bm::PathPolicy& policy, const std::string& root, uint64_t& entries) {
  auto start = Clock::now();
  bm::FootprintWalks walks(policy, {bm::FootprintRoot{root, {}}}, {});
  walks.run(1);
  const double elapsed = secondsSince(start);
  entries = walks.visited();
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bm::PathPolicy policy(bm::HomePaths::ofProcess());
  if (args.size() == 2 && args[0] == "--once") {
    uint64_t entries = 0;
    timeWalk(policy, args[1], entries);
    std::printf("%llu entries\n", static_cast<unsigned long long>(entries));
    return 0;
  }
  if (args.size() == 2 && args[0] == "--once-walks") {
    uint64_t entries = 0;
    timeWalks(policy, args[1], entries);
    std::printf("%llu entries\n", static_cast<unsigned long long>(entries));
    return 0;
  }
  const bool generate = !args.empty() && args.front() == "--generate";
  if (generate) args.erase(args.begin());
  std::string root = args.size() > 0 ? args[0] : "/tmp/bm-bench-walk";
  std::string walklimit = args.size() > 1 ? args[1] : bench::defaultWalklimit();
  if (generate && !makeTree(root)) {
    std::perror("generating the tree");
    return 1;
  }
  bool haveReference = ::access(walklimit.c_str(), X_OK) == 0;
  if (!haveReference)
    std::printf("no %s: build it with cc -O2 -pthread -o %s walklimit.c\n", walklimit.c_str(), walklimit.c_str());

  uint64_t entries = 0, walked = 0;
  timeWalk(policy, root, entries);  // warm the cache
  if (haveReference) bench::timeWalklimit(walklimit, root, 1);
  std::vector<double> ours, theirs, reference, oursRatio, walksRatio;
  for (int run = 0; run < 9; ++run) {
    ours.push_back(timeWalk(policy, root, entries));
    theirs.push_back(timeWalks(policy, root, walked));
    if (haveReference) {
      reference.push_back(bench::timeWalklimit(walklimit, root, 1));
      oursRatio.push_back(ours.back() / reference.back());
      walksRatio.push_back(theirs.back() / reference.back());
    }
  }
  std::printf("walkFootprint: %llu entries, median %.1f ms\n", static_cast<unsigned long long>(entries),
              median(ours) * 1000);
  std::printf("FootprintWalks (1 worker): %llu entries, median %.1f ms\n", static_cast<unsigned long long>(walked),
              median(theirs) * 1000);
  if (haveReference) {
    std::printf("walklimit (1 thread): median %.1f ms\n", median(reference) * 1000);
    std::printf("ratio walkFootprint / walklimit: %.2f, round by round median %.2f (target <= 1.20)\n",
                median(ours) / median(reference), median(oursRatio));
    std::printf("ratio FootprintWalks / walklimit: %.2f, round by round median %.2f (target <= 1.05)\n",
                median(theirs) / median(reference), median(walksRatio));
  }

  const std::string& home = policy.home();
  const std::vector<std::string> paths = {
      home + "/.var/app/com.example.Tool/cache/data/file123.bin",
      home + "/Projects/brindlemoor/build/CMakeFiles/bm_fs.dir/FootprintWalk.cpp.o",
      home + "/.cache/pip/http/a/b/c/d/e/0123456789abcdef",
      home + "/Documents/Reports/2024/Quarterly Report.pdf",
      "/var/lib/something/else/entirely/with/a/few/components.txt",
      home + "/.npm/_cacache/content-v2/sha512/ab/cd/ef0123",
  };
  volatile bool sink = false;
  constexpr int kCalls = 2000000;
  std::vector<double> perCall;
  for (int run = 0; run < 5; ++run) {
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) sink = sink ^ policy.isProtectedPath(paths[i % paths.size()], true);
    perCall.push_back(secondsSince(start) / kCalls * 1e9);
  }
  std::printf("isProtectedPath (ASCII, sensitive names on): median %.1f ns per call (target < 200)\n", median(perCall));
  return 0;
}
