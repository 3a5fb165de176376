// The space tree scan against the reference walker, and its peak memory.
//
//   bench_SpaceTreeScan generate DIR ENTRIES   make a home-like tree of about ENTRIES entries
//   bench_SpaceTreeScan compare ROOT [RUNS] [WALKLIMIT]
//                                              median times of SpaceTreeScanner::scan (standard
//                                              options, clone figures deferred as the app has them)
//                                              and of `WALKLIMIT ROOT 8`, alternated on a warm cache:
//                                              the time to the tree, and to final clone figures (the
//                                              pending extent pass run to its end), each beside walklimit
//   bench_SpaceTreeScan rss ROOT               one scan; the process's peak resident memory
//   bench_SpaceTreeScan totals ROOT            one scan with each of 1, 2 and 8 workers: entries and
//                                              bytes, which must not differ
//
//   BM_HOME=ROOT bench_SpaceTreeScan check ROOT [RUNS]
//                                              the app's check after a home scan beside the scan itself,
//                                              alternating on a warm cache (medians): the scan's time and
//                                              processor time; the check as the app runs it now (planned
//                                              from what the scan measured) and the check that walks every
//                                              folder finding again (the reference it replaces): time,
//                                              processor time, entries walked; and the peak resident memory
//                                              of a fresh process that scans beside one that scans and then
//                                              checks (check-once scan|measured). Target: the check <= 0.2x
//                                              the scan's time and calls, its peak <= 1.2x the scan's.
//   BM_HOME=ROOT bench_SpaceTreeScan check-once ROOT scan|measured|walked
//                                              one scan, and after it no check, the check as the app runs it,
//                                              or the walking one, then its own resident peak: for counting
//                                              system calls from outside
//                                              (strace -f -c -e trace=statx,newfstatat,getdents64,openat),
//                                              the check's own being the difference to `scan`
//
// With BM_BENCH_NO_EXTENTS=1 the scan reads no extent maps (a clone reader
// that answers nothing): what the walk alone costs on btrfs and XFS.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "platform/CloneAttributes.h"
#include "platform/FreedesktopTrash.h"
#include "scan/SpaceTreeScanner.h"
#include "vault/VaultService.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

struct NoExtents final : bm::CloneAttributeReader {
  std::optional<bm::CloneInfo> read(int, const std::string&, const bm::FileStatus&) override { return std::nullopt; }
  bool mayShare(int, const bm::FileStatus&) override { return false; }
};

// The reader the scans read extents through: with BM_BENCH_NO_EXTENTS, one
// that reads none.
bm::CloneAttributeReader& clonesOfTheRun() {
  static NoExtents none;
  if (std::getenv("BM_BENCH_NO_EXTENTS")) return none;
  return bm::CloneAttributeReader::live();
}

bm::SpaceScanResult scanOnce(const std::string& root, int processors = 0) {
  bm::SpaceTreeScanner scanner;
  scanner.clones = &clonesOfTheRun();
  scanner.paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths::ofProcess());
  scanner.options = bm::SpaceScanOptions::standard();
  scanner.budget = 3600;
  if (processors > 0) scanner.processors = processors;
  return scanner.scan(root);
}

int totals(const std::string& root) {
  bool same = true;
  std::optional<std::pair<uint64_t, uint64_t>> first;
  for (int workers : {1, 2, 8}) {
    const bm::SpaceScanResult result = scanOnce(root, workers);
    const std::pair<uint64_t, uint64_t> figures{result.tree.scannedNodeCount, result.tree.root.bytes};
    std::printf("%d workers: %llu entries, %llu bytes%s\n", workers, static_cast<unsigned long long>(figures.first),
                static_cast<unsigned long long>(figures.second), result.tree.isTruncated ? " (truncated)" : "");
    if (!first) first = figures;
    same = same && figures == *first;
  }
  std::printf("%s\n", same ? "the same totals with 1, 2 and 8 workers" : "DIFFERENT totals");
  return same ? 0 : 1;
}

// One scan as the app runs it: the tree first, then the clone figures.
struct Timed {
  double tree = 0;
  double figures = 0;
  size_t extentFiles = 0;
  uint64_t cloneSharedBytes = 0;
};

Timed scanTimed(const std::string& root) {
  bm::SpaceTreeScanner scanner;
  scanner.paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths::ofProcess());
  scanner.options = bm::SpaceScanOptions::standard();
  scanner.budget = 3600;
  scanner.deferCloneFigures = true;
  scanner.clones = &clonesOfTheRun();
  Timed timed;
  auto start = Clock::now();
  bm::SpaceScanResult result = scanner.scan(root);
  timed.tree = secondsSince(start);
  timed.cloneSharedBytes = result.openScan.cloneSharedBytes;
  if (result.pendingCloneFigures) {
    timed.extentFiles = result.pendingCloneFigures->fileCount();
    if (auto figures = result.pendingCloneFigures->run({})) timed.cloneSharedBytes += figures->cloneSharedBytes;
  }
  timed.figures = secondsSince(start);
  return timed;
}

int compare(const std::string& root, int runs, const std::string& walklimit) {
  bm::SpaceScanResult warm = scanOnce(root);
  const Timed first = scanTimed(root);
  bench::timeWalklimit(walklimit, root, 8);
  std::vector<double> trees, figures, reference;
  for (int i = 0; i < runs; ++i) {
    const Timed timed = scanTimed(root);
    trees.push_back(timed.tree);
    figures.push_back(timed.figures);
    reference.push_back(bench::timeWalklimit(walklimit, root, 8));
  }
  const double tree = median(trees), final = median(figures), b = median(reference);
  std::printf(
      "%s: %llu entries, %llu bytes, %lld nodes%s, %zu extent maps read after the walk, %llu clone-shared bytes\n",
      root.c_str(), static_cast<unsigned long long>(warm.tree.scannedNodeCount),
      static_cast<unsigned long long>(warm.tree.root.bytes), static_cast<long long>(warm.tree.root.nodeCount()),
      warm.tree.isTruncated ? " (truncated)" : "", first.extentFiles,
      static_cast<unsigned long long>(first.cloneSharedBytes));
  std::printf("walklimit 8            median %.3f s over %d runs\n", b, runs);
  std::printf("tree ready             median %.3f s  ratio %.2f\n", tree, tree / b);
  std::printf("clone figures final    median %.3f s  ratio %.2f\n", final, final / b);
  return 0;
}

int rss(const std::string& root) {
  auto start = Clock::now();
  bm::SpaceScanResult result = scanOnce(root);
  double elapsed = secondsSince(start);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s: %llu entries, %lld nodes, %.3f s, peak RSS %ld KiB\n", root.c_str(),
              static_cast<unsigned long long>(result.tree.scannedNodeCount),
              static_cast<long long>(result.tree.root.nodeCount()), elapsed, usage.ru_maxrss);
  return 0;
}

// This process's resident peak in KiB. Read here, not from the parent's
// rusage: a child's peak there starts from its parent's at the fork.
long residentPeak() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The resident peak (KiB) of a fresh process of this program running
// `check-once ROOT mode`. Measured apart: inside one process the memory an
// earlier scan left to the allocator hides what the next one needs.
long freshPeak(const std::string& root, const char* mode) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::execl("/proc/self/exe", "bench_SpaceTreeScan", "check-once", root.c_str(), mode, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; pid > 0 && (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(out[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  const size_t at = text.rfind("peak resident ");
  return at == std::string::npos ? 0 : std::atol(text.c_str() + at + 14);
}

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct CheckFigures {
  double seconds = 0, cpu = 0;
  int64_t entries = 0, refused = 0;
};

// The check the scan model runs on the actionable findings of a scan.
CheckFigures checkAfter(const bm::SpaceScanResult& result, const std::string& root, bool measured) {
  static const auto processPaths = std::make_shared<const bm::PathPolicy>(bm::HomePaths::ofProcess());
  static bm::FreedesktopTrash trash(processPaths->paths().trash);
  static const bm::VaultService vault = bm::VaultService::makeDefault(processPaths, trash);
  std::vector<std::string> paths;
  for (const bm::Finding& finding : result.openScan.topFindings)
    if (finding.actionable) paths.push_back(finding.url);
  auto meter = std::make_shared<bm::VaultMeter>(static_cast<int64_t>(paths.size()), bm::VaultMeter::Report{});
  CheckFigures figures;
  const double cpu = processorSeconds();
  const auto start = Clock::now();
  const bm::VaultPlan plan = vault.plan(paths, {root}, meter, {}, measured ? &result.openScan.folderWalks : nullptr);
  figures.seconds = secondsSince(start);
  figures.cpu = processorSeconds() - cpu;
  figures.entries = meter->reading().entries;
  for (const bm::VaultPlanItem& item : plan.items) figures.refused += item.denied ? 1 : 0;
  return figures;
}

int check(const std::string& root, int runs) {
  std::vector<double> scanTime, scanCpu, checkTime, checkCpu, walkTime, walkCpu;
  CheckFigures lastCheck, lastWalk;
  scanOnce(root);  // warm
  for (int run = 0; run < runs; ++run) {
    for (bool measured : {true, false}) {
      double cpu = processorSeconds();
      auto start = Clock::now();
      const bm::SpaceScanResult result = scanOnce(root);
      scanTime.push_back(secondsSince(start));
      scanCpu.push_back(processorSeconds() - cpu);
      const CheckFigures figures = checkAfter(result, root, measured);
      (measured ? checkTime : walkTime).push_back(figures.seconds);
      (measured ? checkCpu : walkCpu).push_back(figures.cpu);
      (measured ? lastCheck : lastWalk) = figures;
    }
  }
  long scanPeak = 0, checkPeak = 0;
  for (int run = 0; run < 2; ++run) {
    scanPeak = std::max(scanPeak, freshPeak(root, "scan"));
    checkPeak = std::max(checkPeak, freshPeak(root, "measured"));
  }
  std::ifstream loadFile("/proc/loadavg");
  std::string load;
  std::getline(loadFile, load);
  const double scan = median(scanTime), checked = median(checkTime), walked = median(walkTime);
  std::printf("load %s\n", load.c_str());
  std::printf("scan                     median %.3f s, processor %.2f s\n", scan, median(scanCpu));
  std::printf(
      "check (from the scan)    median %.3f s, processor %.3f s, %lld entries walked, %lld refused  "
      "ratio %.3f (<= 0.2)\n",
      checked, median(checkCpu), static_cast<long long>(lastCheck.entries), static_cast<long long>(lastCheck.refused),
      checked / scan);
  std::printf(
      "check (walking, before)  median %.3f s, processor %.2f s, %lld entries walked, %lld refused  "
      "ratio %.2f\n",
      walked, median(walkCpu), static_cast<long long>(lastWalk.entries), static_cast<long long>(lastWalk.refused),
      walked / scan);
  std::printf("peak resident (fresh)    scan %ld KiB, scan and check %ld KiB  ratio %.2f (<= 1.2)\n", scanPeak,
              checkPeak, scanPeak > 0 ? static_cast<double>(checkPeak) / static_cast<double>(scanPeak) : 0.0);
  return 0;
}

int checkOnce(const std::string& root, const std::string& mode) {
  const bm::SpaceScanResult result = scanOnce(root);
  if (mode != "scan") {
    const CheckFigures figures = checkAfter(result, root, mode == "measured");
    std::printf("%s: %.3f s, %lld entries walked, %lld refused\n", mode.c_str(), figures.seconds,
                static_cast<long long>(figures.entries), static_cast<long long>(figures.refused));
  }
  std::printf("peak resident %ld KiB\n", residentPeak());
  return 0;
}

void makeFile(const std::string& path, bool withData) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  if (withData && ::write(fd, "x", 1) != 1) std::perror(path.c_str());
  ::close(fd);
}

// Folders of 10 to 60 files (one in four holding data, so it takes a block)
// and up to 6 subfolders down to depth 10, breadth first. The top-level
// folders get uneven shares, one of them 40 %, like a real home.
int generate(const std::string& root, long entries) {
  ::mkdir(root.c_str(), 0755);
  const std::vector<int> shares = {40, 15, 10, 8, 7, 5, 5, 4, 3, 3};
  std::mt19937 random(20260213);
  long made = 0;
  for (size_t top = 0; top < shares.size(); ++top) {
    const long budget = entries * shares[top] / 100;
    long mine = 0;
    std::deque<std::pair<std::string, int>> queue;
    std::string topPath = root + "/top" + std::to_string(top);
    ::mkdir(topPath.c_str(), 0755);
    ++mine;
    queue.emplace_back(topPath, 1);
    while (!queue.empty() && mine < budget) {
      auto [dir, depth] = queue.front();
      queue.pop_front();
      int files = 10 + static_cast<int>(random() % 51);
      for (int f = 0; f < files && mine < budget; ++f, ++mine)
        makeFile(dir + "/f" + std::to_string(f) + ".dat", random() % 4 == 0);
      int subfolders = depth < 10 ? 1 + static_cast<int>(random() % 6) : 0;
      for (int s = 0; s < subfolders && mine < budget; ++s, ++mine) {
        std::string sub = dir + "/d" + std::to_string(s);
        ::mkdir(sub.c_str(), 0755);
        queue.emplace_back(sub, depth + 1);
      }
    }
    made += mine;
  }
  std::printf("%s: %ld entries\n", root.c_str(), made);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "generate") return generate(args[1], std::atol(args[2].c_str()));
  if (args.size() >= 2 && args[0] == "compare")
    return compare(args[1], args.size() >= 3 ? std::atoi(args[2].c_str()) : 5,
                   args.size() >= 4 ? args[3] : bench::defaultWalklimit());
  if (args.size() >= 2 && args[0] == "rss") return rss(args[1]);
  if (args.size() >= 2 && args[0] == "totals") return totals(args[1]);
  if (args.size() >= 2 && args[0] == "check") return check(args[1], args.size() >= 3 ? std::atoi(args[2].c_str()) : 5);
  if (args.size() >= 3 && args[0] == "check-once") return checkOnce(args[1], args[2]);
  std::fprintf(stderr,
               "usage: bench_SpaceTreeScan generate DIR ENTRIES | compare ROOT [RUNS] [WALKLIMIT] | rss ROOT | "
               "totals ROOT\n");
  return 2;
}
