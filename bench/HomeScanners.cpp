// The home scanners against the reference walker.
//
//   bench_HomeScanners [--walklimit PATH] [--rounds N] [--keep] [--work DIR] [--root ROOT ...]
//   bench_HomeScanners --once open-world|review ROOT
//       one walk (8 workers) and its entry count, for timing the whole
//       process beside `bench_walklimit ROOT 8`
//   bench_HomeScanners --totals ROOT
//       both walks with each of 1, 2 and 8 workers: the open-world scan's
//       entries and bytes and the review walk's entries and candidates,
//       which must not differ
//
// 1. Generates a home-like tree of about 190,000 entries (or takes each
//    --root as it is, e.g. a gentree tree or /usr), then times the open-world
//    scan and the review walk (8 workers each) against `walklimit ROOT 8` on
//    the same tree, alternating, warm cache; prints the medians and their
//    ratios (target: at most 1.3).
// 2. Runs both on /usr and prints entries per second.
// 3. Measures the review walk's peak memory over 400,000 candidate files in
//    a child process of its own (peak resident set minus the child's
//    resident set before the walk).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "scan/OpenWorldScanner.h"
#include "scan/ReviewScope.h"
#include "scan/ReviewTier.h"
#include "scan/ReviewTierWalker.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

// Builds on errno, so it has to be called right after the system call that failed. It exits with
// status 1 and does not return, so callers go on without a check; the clean-up at the end of main
// is then not reached and the work directory stays.
void die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

void makeDir(const std::string& path) {
  // An existing directory is accepted, so a half-made tree can be generated over again in the same
  // place.
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) die("mkdir " + path);
}

// A file of `dataBytes` real bytes, or a sparse one of `sparseBytes`.
void makeFile(const std::string& path, size_t dataBytes, off_t sparseBytes = 0) {
  // O_TRUNC empties a file left from an earlier run, so its final length depends on the two size
  // arguments alone.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("create " + path);
  if (dataBytes) {
    static const std::string data(65536, 'x');
    size_t left = dataBytes;
    while (left) {
      // write may take fewer bytes than it is offered, so the loop counts down what is left.
      // 12,000 bytes fit in one pass over the 65,536-byte block; more than 65,536 would need at
      // least two.
      ssize_t n = ::write(fd, data.data(), std::min(left, data.size()));
      if (n <= 0) die("write " + path);
      left -= static_cast<size_t>(n);
    }
  }
  // Sets the length without writing data. A file given both sizes keeps its data at the front:
  // 12,000 bytes, then a hole up to 3 MiB.
  if (sparseBytes && ftruncate(fd, sparseBytes) != 0) die("truncate " + path);
  ::close(fd);
}

// Runs body(i) for i in [0, count) on `threads` threads.
void parallelFor(size_t count, int threads, const std::function<void(size_t)>& body) {
  // The shared counter hands out each index once, so threads that get quick items simply take more
  // of them. A thread stops when the number it draws is count or higher; with a count of 0 no body
  // runs.
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < count;) body(i);
    });
  // The threads hold references to next, count and body, so they have to be joined before this
  // function returns.
  for (auto& t : pool) t.join();
}

// A home-like tree of about 190,000 entries: 24 top-level folders of uneven size, each with project
// folders holding nested folders of small files, a few big files and a few
// packages. No Library or hidden top-level folders, so that the review's home
// scope covers every entry the reference walker counts.
size_t generateHome(const std::string& root) {
  makeDir(root);
  const char* tops[] = {"Documents", "Desktop", "Downloads", "Movies",   "Music",  "Pictures", "Projects", "src",
                        "work",      "notes",   "photos",    "archive",  "games",  "mail",     "build",    "tools",
                        "data",      "vm",      "backup2",   "research", "shared", "old",      "media",    "misc"};
  // Folders are made first, on one thread, and only the file work is queued, so every folder
  // exists before a worker opens a file in it.
  struct Job {
    std::string folder;
    int files;
  };
  std::vector<Job> jobs;
  size_t entries = 0;
  for (size_t t = 0; t < std::size(tops); ++t) {
    std::string top = root + "/" + tops[t];
    makeDir(top);
    ++entries;
    // Gives between 10 and 49 projects: folder 0 gets 10, folder 17 gets 10 + 119 % 40 = 49. The
    // 24 folders come to 692 projects of 273 entries each (1 + 8 × 34), and with 13 more for each
    // top-level folder to 189,228 entries. The root itself is not counted.
    const int projects = 10 + static_cast<int>(t * 7 % 40);
    for (int p = 0; p < projects; ++p) {
      std::string project = top + "/project" + std::to_string(p);
      makeDir(project);
      ++entries;
      for (int d = 0; d < 8; ++d) {
        std::string folder = project + "/dir" + std::to_string(d);
        makeDir(folder);
        std::string nested = folder + "/nested";
        makeDir(nested);
        entries += 2;
        jobs.push_back({folder, 20});
        jobs.push_back({nested, 12});
        // The 20 and 12 files of the two jobs above; this sum has to change along with them, since
        // the count is never taken from the disk.
        entries += 32;
      }
    }
    jobs.push_back({top, 12});
    entries += 12;
  }
  parallelFor(jobs.size(), 8, [&](size_t i) {
    const Job& job = jobs[i];
    for (int f = 0; f < job.files; ++f) {
      // Sizes depend only on the job's index and the file's number, not on which thread runs the
      // job, so each generation gives the same tree. One file in nine holds data; job 0, file 0
      // meets both conditions and gets 12,000 bytes as well as the 3 MiB length.
      size_t bytes = (i + static_cast<size_t>(f)) % 9 == 0 ? 12000 : 0;
      off_t sparse = (i * 31 + static_cast<size_t>(f)) % 997 == 0 ? off_t{3} << 20 : 0;
      makeFile(job.folder + "/file" + std::to_string(f) + ".dat", bytes, sparse);
    }
  });
  return entries;
}

// 400,000 sparse 2 MiB files (all review candidates) in 800 folders.
void generateCandidates(const std::string& root) {
  makeDir(root);
  std::vector<std::string> folders;
  for (int a = 0; a < 20; ++a) {
    std::string top = root + "/group" + std::to_string(a);
    makeDir(top);
    for (int b = 0; b < 40; ++b) {
      // 20 groups × 40 folders × 500 files make the 400,000, the same number that memoryChild
      // passes as the walker's maximum. Change them together.
      folders.push_back(top + "/folder" + std::to_string(b));
      makeDir(folders.back());
    }
  }
  parallelFor(folders.size(), 8, [&](size_t i) {
    for (int f = 0; f < 500; ++f)
      makeFile(folders[i] + "/candidate-with-a-longer-name-" + std::to_string(f) + ".bin", 0, off_t{2} << 20);
  });
}

// What each kind of walk reports, so that compare and perSecond can treat them alike. The meaning
// of candidates varies: review candidates for the review walk, the number of top findings for the
// open-world scan, and 0 for walklimit.
struct WalkOutcome {
  double seconds = 0;
  uint64_t entries = 0;
  size_t candidates = 0;
};

// Times the reference as a whole process, so starting and ending it are part of the figure, while
// our own walks are timed inside this process.
WalkOutcome runWalklimit(const std::string& binary, const std::string& root) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) die("pipe");
  auto start = Clock::now();
  pid_t pid = bench::spawnWalklimit(binary, root, 8, out[1]);
  // The parent's copy of the write end has to go, or the read loop below would never see the end
  // of the output.
  close(out[1]);
  std::string text;
  char buffer[256];
  // Reads to the end before waiting; the other way round, a child that filled the pipe would block
  // while the parent waited for it.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  // The clock is read after waitpid. The entry count is the number at the start of the output;
  // text without one gives 0.
  WalkOutcome outcome{secondsSince(start), std::strtoull(text.c_str(), nullptr, 10), 0};
  close(out[0]);
  return outcome;
}

// Sets up the scanner before the clock starts, so only scan itself is timed. bytes may be null
// when the caller wants no byte total.
WalkOutcome openWorldWith(const std::string& root, int workers, uint64_t* bytes) {
  bm::OpenWorldScanner scanner;
  scanner.paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths::ofProcess());
  scanner.options = bm::OpenScanOptions{40, 6, 10u << 20, false};
  scanner.budget = 600;
  scanner.streamMinimumBytes = 512u << 20;
  scanner.processors = workers;
  auto start = Clock::now();
  bm::OpenScanResult result = scanner.scan({root});
  if (bytes) *bytes = result.totalPhysicalBytes;
  // Braced values are evaluated from left to right, so the time is taken first, and the result is
  // freed only after that.
  return {secondsSince(start), result.scannedNodeCount, result.topFindings.size()};
}

WalkOutcome runOpenWorld(const std::string& root) {
  return openWorldWith(root, 8, nullptr);
}

// The deadline is worked out here, when the walker is built, so a walker should be built right
// before its run and not kept for later.
bm::ReviewTierWalker reviewWalker(const std::string& root, int64_t maximumCandidates, int workers = 8) {
  // Designated initializers have to follow the order in which the fields are declared. The worker
  // count goes into both maximumWorkers and processors, so that neither holds the walk to another
  // number.
  return bm::ReviewTierWalker{.scope = bm::ReviewScope::home(root),
                              .minimumBytes = 1048576,
                              .packages = bm::ReviewPackageHandling::asItems,
                              .readsCloneIDs = true,
                              .deadline = bm::ReviewTier::deadlineAfter(600),
                              .budget = 600,
                              .maximumWorkers = workers,
                              .maximumCandidates = maximumCandidates,
                              .stop = {},
                              .progress = nullptr,
                              .processors = workers};
}

// Unlike openWorldWith, this starts the clock before the walker is built, so making the scope and
// tearing the walker down count too.
WalkOutcome reviewWith(const std::string& root, int workers) {
  auto start = Clock::now();
  bm::ReviewWalkResult result = reviewWalker(root, 400000, workers).run();
  return {secondsSince(start), result.nodeCount, result.candidates.size()};
}

WalkOutcome runReview(const std::string& root) {
  return reviewWith(root, 8);
}

// Becomes the exit status of --totals: 0 when all worker counts agree, 1 otherwise, so a script
// can test it. Times are left out of the comparison.
int totals(const std::string& root) {
  std::vector<std::vector<uint64_t>> seen;
  for (int workers : {1, 2, 8}) {
    uint64_t bytes = 0;
    const WalkOutcome open = openWorldWith(root, workers, &bytes);
    const WalkOutcome review = reviewWith(root, workers);
    std::printf("%d workers: open-world %llu entries, %llu bytes; review %llu entries, %zu candidates\n", workers,
                static_cast<unsigned long long>(open.entries), static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(review.entries), review.candidates);
    seen.push_back({open.entries, bytes, review.entries, review.candidates});
  }
  // Each row is held against the first, the one with 1 worker; a difference in any of its four
  // figures is enough to fail.
  const bool same = std::all_of(seen.begin(), seen.end(), [&](const auto& figures) { return figures == seen[0]; });
  std::printf("%s\n", same ? "the same totals with 1, 2 and 8 workers" : "DIFFERENT totals");
  return same ? 0 : 1;
}

// The resident set now, in KiB. rfind with position 0 tests for the prefix, and strtol skips the
// blanks and stops at the unit: "VmRSS:   5120 kB" gives 5120. Without such a line the result is
// 0.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Child mode: one review walk over the candidate tree; prints its figures.
int memoryChild(const std::string& root) {
  // Has to be read before the walker exists, as main subtracts it from the peak.
  const long before = residentKiB();
  auto start = Clock::now();
  bm::ReviewWalkResult result = reviewWalker(root, 400000).run();
  const double seconds = secondsSince(start);
  // On Linux ru_maxrss is in KiB, the same unit as residentKiB, so the two can be subtracted. It
  // is a high-water mark and does not fall when memory is freed.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // main reads these five numbers back with sscanf, so their order and types have to match there.
  std::printf("%zu %ld %ld %.3f %zu\n", result.candidates.size(), before, usage.ru_maxrss, seconds,
              result.candidates.capacity());
  return 0;
}

// Runs the two walks in turn, so that a slow spell of the machine falls on both and not on one
// side's median. rounds has to be at least 1, which main sees to.
void compare(const std::string& name, const std::string& root, const std::string& walklimit, int rounds,
             const std::function<WalkOutcome(const std::string&)>& ours) {
  runWalklimit(walklimit, root);  // warm the cache
  ours(root);
  std::vector<double> theirs, mine;
  WalkOutcome lastTheirs, lastMine;
  for (int i = 0; i < rounds; ++i) {
    lastTheirs = runWalklimit(walklimit, root);
    theirs.push_back(lastTheirs.seconds);
    lastMine = ours(root);
    mine.push_back(lastMine.seconds);
  }
  // Below 1 means ours is faster. Medians of 250 ms and 200 ms give 1.25 and "ok"; 280 ms and 200
  // ms give 1.40 and "OVER 1.3". The verdict is only printed and does not change the exit status.
  const double ratio = median(mine) / median(theirs);
  std::printf("%-11s %8.1f ms (%llu entries)  walklimit %8.1f ms (%llu entries)  ratio %.2f %s\n", name.c_str(),
              median(mine) * 1000, static_cast<unsigned long long>(lastMine.entries), median(theirs) * 1000,
              static_cast<unsigned long long>(lastTheirs.entries), ratio, ratio <= 1.3 ? "ok" : "OVER 1.3");
}

// Measures one walk on its own, over five rounds whatever --rounds says.
void perSecond(const std::string& name, const std::string& root,
               const std::function<WalkOutcome(const std::string&)>& walk) {
  // An untimed walk, so that the first timed one finds the cache warm like the rest.
  walk(root);
  std::vector<double> seconds;
  WalkOutcome last;
  for (int i = 0; i < 5; ++i) {
    last = walk(root);
    seconds.push_back(last.seconds);
  }
  // The rate sets the last round's entries against the median time: 500,000 entries at 0.25 s give
  // 2,000,000 entries/s.
  const double m = median(seconds);
  std::printf("%-11s on %s: %llu entries in %.1f ms, %.0f entries/s\n", name.c_str(), root.c_str(),
              static_cast<unsigned long long>(last.entries), m * 1000, static_cast<double>(last.entries) / m);
}

}  // namespace

int main(int argc, char** argv) {
  std::string walklimit = bench::defaultWalklimit();
  std::string work = "/tmp/bm-bench-scanners";
  std::vector<std::string> roots;
  int rounds = 9;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // These three modes return at once, before the check for the walklimit binary, and so work
    // without it. They also ignore whatever options come after them.
    if (arg == "--memory-child" && i + 1 < argc) return memoryChild(argv[i + 1]);
    if (arg == "--totals" && i + 1 < argc) return totals(argv[i + 1]);
    if (arg == "--once" && i + 2 < argc) {
      const std::string walk = argv[i + 1];
      // Any word other than "review" runs the open-world scan.
      const WalkOutcome outcome = walk == "review" ? runReview(argv[i + 2]) : runOpenWorld(argv[i + 2]);
      std::printf("%llu entries\n", static_cast<unsigned long long>(outcome.entries));
      return 0;
    }
    // An option that needs a value but comes last matches no branch and ends in the usage text
    // with status 2. For --rounds, text that is no number reads as 0 and is raised to 1.
    if (arg == "--walklimit" && i + 1 < argc)
      walklimit = argv[++i];
    else if (arg == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--work" && i + 1 < argc)
      work = argv[++i];
    else if (arg == "--keep")
      keep = true;
    else if (arg == "--root" && i + 1 < argc)
      roots.push_back(argv[++i]);
    else {
      std::fprintf(stderr, "usage: %s [--walklimit PATH] [--rounds N] [--keep] [--work DIR] [--root ROOT ...]\n",
                   argv[0]);
      return 2;
    }
  }
  // Checked before any tree is generated, so a wrong path fails at once and not after the long
  // preparation.
  if (access(walklimit.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no walklimit at %s (build bench_walklimit, or pass --walklimit)\n", walklimit.c_str());
    return 2;
  }
  // With roots given, nothing is generated, /usr and the memory measurement are skipped, and the
  // work directory is neither made nor removed.
  if (!roots.empty()) {
    for (const std::string& root : roots) {
      std::printf("== %s, 8 workers, median of %d alternating rounds\n", root.c_str(), rounds);
      compare("open-world", root, walklimit, rounds, runOpenWorld);
      compare("review", root, walklimit, rounds, runReview);
    }
    return 0;
  }
  makeDir(work);
  const std::string home = work + "/home";
  const std::string candidates = work + "/candidates";

  // The marker is written last, after every file is made. A tree from an interrupted run lacks it
  // and is generated over; a finished one kept with --keep is used as it is.
  if (access((home + "/.complete").c_str(), F_OK) != 0) {
    auto start = Clock::now();
    size_t entries = generateHome(home);
    makeFile(home + "/.complete", 0);
    std::printf("generated %zu entries in %.1f s\n", entries + 1, secondsSince(start));
  }

  std::printf("== generated home tree, 8 workers, median of %d alternating rounds\n", rounds);
  compare("open-world", home, walklimit, rounds, runOpenWorld);
  compare("review", home, walklimit, rounds, runReview);

  std::printf("== /usr\n");
  perSecond("walklimit", "/usr", [&](const std::string& r) { return runWalklimit(walklimit, r); });
  perSecond("open-world", "/usr", runOpenWorld);
  perSecond("review", "/usr", runReview);

  std::printf("== review walk memory, 400,000 candidates\n");
  if (access((candidates + "/.complete").c_str(), F_OK) != 0) {
    auto start = Clock::now();
    generateCandidates(candidates);
    makeFile(candidates + "/.complete", 0);
    std::printf("generated 400,000 candidate files in %.1f s\n", secondsSince(start));
  }
  int out[2];
  if (pipe(out) != 0) die("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    // /proc/self/exe runs this same program wherever it was started from. The exec gives the child
    // a fresh memory image, without what the walks above left in this process. The null has to be
    // a typed pointer, because execl takes variable arguments.
    execl("/proc/self/exe", argv[0], "--memory-child", candidates.c_str(), static_cast<char*>(nullptr));
    // _exit and not exit: the child has a copy of the parent's unflushed stdout, which exit would
    // write into the pipe.
    _exit(127);
  }
  // As in runWalklimit, the output ends only once no writer is left, this process included.
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  waitpid(pid, nullptr, 0);
  // They start at 0 because sscanf leaves them alone when the child printed nothing; the division
  // below is then skipped.
  size_t found = 0, capacity = 0;
  long before = 0, peak = 0;
  double seconds = 0;
  std::sscanf(text.c_str(), "%zu %ld %ld %lf %zu", &found, &before, &peak, &seconds, &capacity);
  // With 400,000 found, 20,000 KiB before and a peak of 100,000 KiB, this prints 97.7 MiB peak,
  // 78.1 MiB above the start and 205 bytes a candidate.
  std::printf(
      "%zu candidates in %.0f ms; peak resident %.1f MiB, %.1f MiB above the start (%.0f bytes a candidate; "
      "sizeof(ReviewCandidate) %zu)\n",
      found, seconds * 1000, peak / 1024.0, (peak - before) / 1024.0,
      found ? (peak - before) * 1024.0 / static_cast<double>(found) : 0.0, sizeof(bm::ReviewCandidate));

  // Removes the whole work directory, markers included, so the next run generates both trees
  // again. A failure to remove goes into ignored and leaves the exit status at 0.
  if (!keep) {
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
  }
  return 0;
}
