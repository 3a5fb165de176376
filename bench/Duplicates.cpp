// The duplicates finder against jdupes, run as a black box, and the other
// speed targets of the reviews.
//
//   bench_Duplicates [--jdupes PATH] [--work DIR] [--scale S] [--rounds N] [--cold] [--keep]
//                    [--corpus-script PATH]   (default: bench/make-dup-corpus.py, run from the checkout)
//                    [--large-old-only]
//
// 1. Makes a fixture (5,000 × S files of 1–8 MiB: real duplicate groups,
//    equal-size decoys, decoys with equal head and tail but another middle)
//    and, when python3 is there, the corpus of make-dup-corpus.py beside this
//    file; on each, runs our finder (walk and comparison, in a child process)
//    and `jdupes -r -q`, alternating, warm cache (and, with --cold as root,
//    with the page cache dropped before every run). Prints the medians, their
//    ratio, the bytes each read (rchar of /proc/PID/io) and whether both
//    found the same groups (compared as sets of inodes).
// 2. How long a comparison takes to end after its cancel test turns true.
// 3. The large-and-old finder's pass over 400,000 candidates.
//
//   bench_Duplicates --find ROOT [--cold] [--out FILE]
//       One run of our finder (walk and comparison) over ROOT in this
//       process, with the page cache dropped first when --cold (as root).
//       Prints: seconds, processor seconds, bytes read through read calls
//       (rchar), bytes read from the disk (read_bytes), the most threads at
//       once and the number of groups; FILE gets the groups as device:inode.
//   bench_Duplicates --vs OTHER --corpus ROOT [--rounds N] [--cold]
//       Runs `--find` of this program and of OTHER (the same benchmark built
//       from another revision) in turn, N rounds, and prints the medians,
//       their ratio, the figures above and whether both found the same
//       groups (as sets of device:inode).
//   bench_Duplicates --corpus ROOT [--jdupes PATH] [--rounds N] [--cold]
//       Runs `--find` and jdupes on ROOT in turn, N rounds warm and, with
//       --cold (as root), N rounds with the page cache dropped before every
//       run; prints the figures above for both, the ratio of the medians and
//       whether both found the same groups; then the cancel latency on ROOT.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "cleanup/Catalog.h"
#include "fs/PathPolicy.h"
#include "reviews/ExactDuplicates.h"
#include "reviews/LargeOldFinder.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;
using Groups = std::set<std::set<std::string>>;

constexpr size_t kMiB = 1 << 20;

void die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

// Deterministic bytes of a seed (xorshift), written in 1 MiB pieces; with
// `middleSeed` the middle 64 KiB come from another seed.
void writeFile(const std::string& path, size_t bytes, uint64_t seed, uint64_t middleSeed = 0) {
  std::ofstream out(path, std::ios::binary);
  if (!out) die("create " + path);
  std::vector<uint64_t> piece(kMiB / 8);
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  uint64_t y = middleSeed * 0x9E3779B97F4A7C15ull + 7;
  const size_t middle = bytes / 2;
  for (size_t done = 0; done < bytes;) {
    const size_t n = std::min(kMiB, bytes - done);
    for (size_t i = 0; i < (n + 7) / 8; ++i) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      uint64_t word = x;
      const size_t at = done + i * 8;
      if (middleSeed && at >= middle && at < middle + 65536) {
        y ^= y << 13, y ^= y >> 7, y ^= y << 17;
        word = y;
      }
      piece[i] = word;
    }
    out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

void makeFixture(const std::string& root, double scale) {
  std::mt19937_64 random(5649687);
  auto size = [&] { return static_cast<size_t>(kMiB * std::pow(8.0, std::uniform_real_distribution<>(0, 1)(random))); };
  std::vector<std::string> dirs;
  for (int a = 0; a < 20; ++a)
    for (int b = 0; b < 10; ++b) {
      dirs.push_back(root + "/d" + std::to_string(a) + "/s" + std::to_string(b));
      std::filesystem::create_directories(dirs.back());
    }
  auto place = [&](const std::string& name) { return dirs[random() % dirs.size()] + "/" + name; };
  const int files = static_cast<int>(5000 * scale);
  const int groups = static_cast<int>(500 * scale);
  const int decoys = static_cast<int>(400 * scale);
  const int headTail = static_cast<int>(200 * scale);
  struct Unique {
    size_t bytes;
    uint64_t seed;
  };
  std::vector<Unique> uniques;
  int made = 0;
  const int uniqueCount = files - groups * 2 - decoys - headTail;
  for (int i = 0; i < uniqueCount; ++i, ++made) {
    uniques.push_back({size(), static_cast<uint64_t>(i + 1)});
    writeFile(place("u" + std::to_string(i) + ".bin"), uniques.back().bytes, uniques.back().seed);
  }
  for (int g = 0; g < groups; ++g) {
    const Unique& source = uniques[static_cast<size_t>(g) % uniques.size()];
    const int copies = g % 4 == 0 ? 2 : 1;
    for (int c = 0; c < copies; ++c, ++made)
      writeFile(place("copy" + std::to_string(g) + "_" + std::to_string(c) + ".bin"), source.bytes, source.seed);
  }
  for (int i = 0; i < decoys; ++i, ++made) {
    const Unique& source = uniques[random() % uniques.size()];
    writeFile(place("decoy" + std::to_string(i) + ".bin"), source.bytes, 1'000'000 + i);
  }
  for (int i = 0; i < headTail; ++i, ++made) {
    const Unique& source = uniques[random() % uniques.size()];
    writeFile(place("headtail" + std::to_string(i) + ".bin"), std::max(source.bytes, 4 * kMiB), source.seed,
              2'000'000 + i);
  }
  std::printf("fixture: %d files in %s\n", made, root.c_str());
}

std::string identityOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return "missing:" + path;
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

struct Run {
  double seconds = 0;
  uint64_t bytesRead = 0;
  long maxResidentKiB = 0;
  Groups groups;
};

// rchar of a child that has exited but is not reaped yet, then reaps it.
uint64_t readCharsAndReap(pid_t pid, long* maxResidentKiB) {
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  uint64_t rchar = 0;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string key; io >> key;) {
    uint64_t value = 0;
    io >> value;
    if (key == "rchar:") rchar = value;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (maxResidentKiB) *maxResidentKiB = usage.ru_maxrss;
  return rchar;
}

Groups readGroups(const std::string& file, bool identities) {
  Groups groups;
  std::ifstream in(file);
  std::set<std::string> current;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      if (!current.empty()) groups.insert(current);
      current.clear();
      continue;
    }
    current.insert(identities ? line : identityOf(line));
  }
  if (!current.empty()) groups.insert(current);
  return groups;
}

Run runOurs(const std::string& root, const std::string& output) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    bm::DuplicateOptions options;
    options.walkBudget = 600;
    options.compareBudget = 1200;
    const std::string home = std::filesystem::path(root).parent_path().string();
    const bm::DuplicateReport report = bm::ExactDuplicates::find(bm::DuplicateScope{root, home}, options, {}, nullptr);
    std::ofstream out(output);
    for (const bm::DuplicateGroup& group : report.groups) {
      for (const bm::DuplicateFile& file : group.files)
        out << std::to_string(file.device) << ":" << std::to_string(file.inode) << "\n";
      out << "\n";
    }
    out.close();
    std::_Exit(0);
  }
  Run run;
  run.bytesRead = readCharsAndReap(pid, &run.maxResidentKiB);
  run.seconds = secondsSince(start);
  run.groups = readGroups(output, true);
  return run;
}

Run runJdupes(const std::string& jdupes, const std::string& root, const std::string& output) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    execl(jdupes.c_str(), jdupes.c_str(), "-r", "-q", root.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  Run run;
  run.bytesRead = readCharsAndReap(pid, &run.maxResidentKiB);
  run.seconds = secondsSince(start);
  run.groups = readGroups(output, false);
  return run;
}

void dropCaches() {
  sync();
  std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

void compare(const std::string& name, const std::string& jdupes, const std::string& root, const std::string& work,
             int rounds, bool cold) {
  const std::string ours = work + "/ours.txt";
  const std::string theirs = work + "/jdupes.txt";
  std::vector<double> ourTimes, theirTimes;
  Run ourRun, theirRun;
  if (!cold) {
    runOurs(root, ours);  // warm both
    runJdupes(jdupes, root, theirs);
  }
  for (int round = 0; round < rounds; ++round) {
    if (cold) dropCaches();
    ourRun = runOurs(root, ours);
    ourTimes.push_back(ourRun.seconds);
    if (cold) dropCaches();
    theirRun = runJdupes(jdupes, root, theirs);
    theirTimes.push_back(theirRun.seconds);
  }
  const double a = median(ourTimes);
  const double b = median(theirTimes);
  std::printf(
      "%s %s: ours %.2f s, jdupes %.2f s, ratio %.2f; read ours %.0f MiB, jdupes %.0f MiB; groups ours %zu, "
      "jdupes %zu, %s; our peak RSS %ld MiB\n",
      name.c_str(), cold ? "cold" : "warm", a, b, a / b, ourRun.bytesRead / double(kMiB),
      theirRun.bytesRead / double(kMiB), ourRun.groups.size(), theirRun.groups.size(),
      ourRun.groups == theirRun.groups ? "the same groups" : "DIFFERENT groups", ourRun.maxResidentKiB / 1024);
  std::fflush(stdout);
}

// Stops a comparison 0.3 s after its first comparing progress, with the page
// cache dropped first where allowed so that it is reading then, and says how
// long it took to end and whether it ended by the cancellation.
void cancelLatency(const std::string& root) {
  if (::access("/proc/sys/vm/drop_caches", W_OK) == 0) dropCaches();
  std::stop_source stop;
  std::atomic<bool> comparing{false};
  std::atomic<bool> cancelled{false};
  std::thread worker([&] {
    bm::DuplicateOptions options;
    options.walkBudget = 600;
    options.compareBudget = 1200;
    const std::string home = std::filesystem::path(root).parent_path().string();
    try {
      bm::ExactDuplicates::find(bm::DuplicateScope{root, home}, options, stop.get_token(),
                                [&](const bm::ReviewProgress& progress) {
                                  if (progress.stage == bm::ReviewProgress::Stage::comparing) comparing = true;
                                });
    } catch (const std::exception&) {
      cancelled = true;
    }
    comparing = true;  // ended before it compared anything
  });
  while (!comparing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stopped = Clock::now();
  stop.request_stop();
  worker.join();
  std::printf("cancel: the comparison ended %.3f s after its cancel test turned true (%s)\n", secondsSince(stopped),
              cancelled ? "cancelled" : "it had finished before");
}

void largeOldPass() {
  bm::ReviewWalkResult walk;
  const double now = bm::Date::now().secondsSince1970;
  for (int i = 0; i < 400000; ++i) {
    bm::ReviewCandidate c;
    c.path =
        "/home/u/d" + std::to_string(i % 97) + "/s" + std::to_string(i % 13) + "/file" + std::to_string(i) + ".bin";
    c.physicalBytes = (static_cast<uint64_t>(i) * 2654435761u) % (200 * kMiB);
    c.modified = c.born = c.accessed = now - 86400;  // all young: the reader is never asked
    walk.candidates.push_back(c);
  }
  const bm::PathPolicy homeU(bm::HomePaths{"/home/u", "/home/u/.local/share/Trash"});
  bm::LargeOldFinder finder{
      {}, bm::ReviewCatalogCoverage(bm::catalogTargets(bm::DistributionMode::direct), homeU), nullptr, {}, nullptr, {}};
  std::vector<double> times;
  for (int round = 0; round < 7; ++round) {
    const auto start = Clock::now();
    finder.run(walk, bm::Date::now());
    times.push_back(secondsSince(start));
  }
  std::printf("large-and-old: first pass over 400,000 candidates %.0f ms (median of 7)\n", median(times) * 1000);
}

struct FindFigures {
  double seconds = 0;
  double cpu = 0;
  uint64_t rchar = 0;
  uint64_t readBytes = 0;
  int threads = 0;
  size_t groups = 0;
};

std::map<std::string, uint64_t> processIo() {
  std::map<std::string, uint64_t> io;
  std::ifstream in("/proc/self/io");
  for (std::string key; in >> key;) in >> io[key.substr(0, key.find(':'))];
  return io;
}

int threadCount() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

int findOnce(const std::string& root, bool cold, const std::string& output) {
  if (cold) {
    dropCaches();
    if (::access("/proc/sys/vm/drop_caches", W_OK) != 0) std::fprintf(stderr, "cannot drop the page cache\n");
  }
  const auto before = processIo();
  std::atomic<bool> done{false};
  std::atomic<int> peakThreads{0};
  std::thread sampler([&] {
    while (!done) {
      peakThreads = std::max(peakThreads.load(), threadCount() - 1);  // not the sampler itself
      std::this_thread::sleep_for(std::chrono::milliseconds(5));      // workers live far longer; rarer looks cost less
    }
  });
  const double cpuBefore = bench::processSeconds();
  const auto start = Clock::now();
  bm::DuplicateOptions options;
  options.walkBudget = 600;
  options.compareBudget = 1200;
  const std::string home = std::filesystem::path(root).parent_path().string();
  const bm::DuplicateReport report = bm::ExactDuplicates::find(bm::DuplicateScope{root, home}, options, {}, nullptr);
  FindFigures figures;
  figures.seconds = secondsSince(start);
  figures.cpu = bench::processSeconds() - cpuBefore;
  done = true;
  sampler.join();
  const auto after = processIo();
  figures.rchar = after.at("rchar") - before.at("rchar");
  figures.readBytes = after.at("read_bytes") - before.at("read_bytes");
  figures.threads = peakThreads;
  figures.groups = report.groups.size();
  if (!output.empty()) {
    std::ofstream out(output);
    for (const bm::DuplicateGroup& group : report.groups) {
      for (const bm::DuplicateFile& file : group.files)
        out << std::to_string(file.device) << ":" << std::to_string(file.inode) << "\n";
      out << "\n";
    }
  }
  std::printf("%.4f %.4f %llu %llu %d %zu\n", figures.seconds, figures.cpu,
              static_cast<unsigned long long>(figures.rchar), static_cast<unsigned long long>(figures.readBytes),
              figures.threads, figures.groups);
  return 0;
}

FindFigures spawnFind(const std::string& program, const std::string& root, bool cold, const std::string& output) {
  int out[2];
  if (pipe(out) != 0) die("pipe");
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    dup2(out[1], 1);
    if (cold)
      execl(program.c_str(), program.c_str(), "--find", root.c_str(), "--out", output.c_str(), "--cold",
            static_cast<char*>(nullptr));
    else
      execl(program.c_str(), program.c_str(), "--find", root.c_str(), "--out", output.c_str(),
            static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  FindFigures figures;
  unsigned long long rchar = 0, readBytes = 0;
  if (std::sscanf(text.c_str(), "%lf %lf %llu %llu %d %zu", &figures.seconds, &figures.cpu, &rchar, &readBytes,
                  &figures.threads, &figures.groups) != 6) {
    std::fprintf(stderr, "%s --find printed: %s\n", program.c_str(), text.c_str());
    std::exit(1);
  }
  figures.rchar = rchar;
  figures.readBytes = readBytes;
  return figures;
}

int versus(const std::string& other, const std::string& root, int rounds, bool cold, const std::string& work) {
  std::filesystem::create_directories(work);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string mine = work + "/this.txt", theirs = work + "/other.txt";
  if (!cold) {  // warm both
    spawnFind(self, root, false, mine);
    spawnFind(other, root, false, theirs);
  }
  std::vector<double> a, b;
  FindFigures lastA, lastB;
  std::vector<FindFigures> runsA, runsB;
  for (int round = 0; round < rounds; ++round) {
    runsA.push_back(spawnFind(self, root, cold, mine));
    runsB.push_back(spawnFind(other, root, cold, theirs));
    a.push_back(runsA.back().seconds);
    b.push_back(runsB.back().seconds);
  }
  auto medianOf = [](const std::vector<FindFigures>& runs, auto field) {
    std::vector<double> values;
    for (const FindFigures& f : runs) values.push_back(static_cast<double>(f.*field));
    return median(values);
  };
  const Groups groupsA = readGroups(mine, true), groupsB = readGroups(theirs, true);
  auto line = [&](const char* name, const std::vector<FindFigures>& runs, const Groups& groups) {
    std::printf("%-5s median %.3f s (runs", name, medianOf(runs, &FindFigures::seconds));
    for (const FindFigures& f : runs) std::printf(" %.3f", f.seconds);
    std::printf("), cpu %.2f s, read calls %.0f MiB, from disk %.0f MiB, threads %.0f, groups %zu\n",
                medianOf(runs, &FindFigures::cpu), medianOf(runs, &FindFigures::rchar) / kMiB,
                medianOf(runs, &FindFigures::readBytes) / kMiB, medianOf(runs, &FindFigures::threads), groups.size());
  };
  std::printf("== %s, %s cache, %d alternating rounds\n", root.c_str(),
              cold ? "cold (dropped before each run)" : "warm", rounds);
  line("this", runsA, groupsA);
  line("other", runsB, groupsB);
  std::printf("ratio this / other %.2f; %s\n", median(a) / median(b),
              groupsA == groupsB ? "the same groups (as sets of device:inode)" : "DIFFERENT groups");
  return 0;
}

// One run of jdupes with the figures `--find` gives of ours: processor
// seconds from the kernel's accounting, bytes from /proc/PID/io read just
// before the child is reaped, the most threads seen while it ran.
FindFigures jdupesOnce(const std::string& jdupes, const std::string& root, bool cold, const std::string& output) {
  if (cold) dropCaches();
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    execl(jdupes.c_str(), jdupes.c_str(), "-r", "-q", root.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  FindFigures figures;
  const std::string proc = "/proc/" + std::to_string(pid);
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 && info.si_pid == pid) break;
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("Threads:", 0) == 0) figures.threads = std::max(figures.threads, std::atoi(line.c_str() + 8));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // workers live far longer; rarer looks cost less
  }
  figures.seconds = secondsSince(start);
  std::ifstream io(proc + "/io");
  for (std::string key; io >> key;) {
    uint64_t value = 0;
    io >> value;
    if (key == "rchar:") figures.rchar = value;
    if (key == "read_bytes:") figures.readBytes = value;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  figures.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  figures.groups = readGroups(output, false).size();
  return figures;
}

// Our finder (`--find` in a child) and jdupes on ROOT, alternating, warm
// and then, with `cold`, with the page cache dropped before every run.
int besideJdupes(const std::string& jdupes, const std::string& root, int rounds, bool cold, const std::string& work) {
  std::filesystem::create_directories(work);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string mine = work + "/ours.txt", theirs = work + "/jdupes.txt";
  if (cold && ::access("/proc/sys/vm/drop_caches", W_OK) != 0) {
    std::fprintf(stderr, "cannot drop the page cache (not root): no cold runs\n");
    cold = false;
  }
  auto medianOf = [](const std::vector<FindFigures>& runs, auto field) {
    std::vector<double> values;
    for (const FindFigures& f : runs) values.push_back(static_cast<double>(f.*field));
    return median(values);
  };
  auto line = [&](const char* name, const std::vector<FindFigures>& runs, size_t groups) {
    std::printf("%-6s median %.3f s (runs", name, medianOf(runs, &FindFigures::seconds));
    for (const FindFigures& f : runs) std::printf(" %.3f", f.seconds);
    std::printf("), cpu %.2f s, read calls %.0f MiB, from disk %.0f MiB, threads %.0f, groups %zu\n",
                medianOf(runs, &FindFigures::cpu), medianOf(runs, &FindFigures::rchar) / kMiB,
                medianOf(runs, &FindFigures::readBytes) / kMiB, medianOf(runs, &FindFigures::threads), groups);
  };
  for (const bool dropped : {false, true}) {
    if (dropped && !cold) break;
    if (!dropped) {  // warm both
      spawnFind(self, root, false, mine);
      jdupesOnce(jdupes, root, false, theirs);
    }
    std::vector<FindFigures> ours, others;
    for (int round = 0; round < rounds; ++round) {
      ours.push_back(spawnFind(self, root, dropped, mine));
      others.push_back(jdupesOnce(jdupes, root, dropped, theirs));
    }
    const Groups a = readGroups(mine, true), b = readGroups(theirs, false);
    std::printf("== %s, %s, %d alternating rounds\n", root.c_str(),
                dropped ? "cold (page cache dropped before each run)" : "warm", rounds);
    line("ours", ours, a.size());
    line("jdupes", others, b.size());
    std::printf("ratio ours / jdupes %.2f; %s\n",
                medianOf(ours, &FindFigures::seconds) / medianOf(others, &FindFigures::seconds),
                a == b ? "the same groups (as sets of device:inode)" : "DIFFERENT groups");
    std::fflush(stdout);
  }
  cancelLatency(root);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string jdupes = "/usr/bin/jdupes";
  std::string work = "/tmp/bm-bench-duplicates";
  double scale = 1;
  int rounds = 3;
  bool cold = false;
  bool keep = false;
  std::string script = "bench/make-dup-corpus.py";
  bool largeOldOnly = false;
  std::string findRoot, output, other, corpusRoot;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (arg == "--jdupes")
      jdupes = value();
    else if (arg == "--work")
      work = value();
    else if (arg == "--scale")
      scale = std::stod(value());
    else if (arg == "--rounds")
      rounds = std::stoi(value());
    else if (arg == "--cold")
      cold = true;
    else if (arg == "--keep")
      keep = true;
    else if (arg == "--large-old-only")
      largeOldOnly = true;
    else if (arg == "--corpus-script")
      script = value();
    else if (arg == "--find")
      findRoot = value();
    else if (arg == "--out")
      output = value();
    else if (arg == "--vs")
      other = value();
    else if (arg == "--corpus")
      corpusRoot = value();
  }
  if (!findRoot.empty()) return findOnce(findRoot, cold, output);
  if (!other.empty()) return versus(other, corpusRoot, rounds, cold, work);
  if (!corpusRoot.empty()) return besideJdupes(jdupes, corpusRoot, rounds, cold, work);
  if (largeOldOnly) {
    largeOldPass();
    return 0;
  }
  std::filesystem::create_directories(work);
  const std::string fixture = work + "/fixture/tree";
  if (!std::filesystem::exists(fixture)) makeFixture(fixture, scale);
  const std::string corpus = work + "/corpus/tree";
  if (!std::filesystem::exists(corpus) && std::filesystem::exists(script)) {
    const std::string command = "python3 '" + script + "' '" + corpus + "' " + std::to_string(scale) + " >/dev/null";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the corpus script failed\n");
  }
  compare("fixture", jdupes, fixture, work, rounds, false);
  if (std::filesystem::exists(corpus)) compare("corpus", jdupes, corpus, work, rounds, false);
  if (cold) {
    compare("fixture", jdupes, fixture, work, rounds, true);
    if (std::filesystem::exists(corpus)) compare("corpus", jdupes, corpus, work, rounds, true);
  }
  cancelLatency(fixture);
  largeOldPass();
  if (!keep) std::filesystem::remove_all(work);
  return 0;
}
