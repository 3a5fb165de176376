// The move to the Trash against `gio trash` and its floor, side by side in
// one run.
//
// 1. FILES small files (spread over FOLDERS folders): the floor (each
//    .trashinfo written, each file renamed into a Trash folder: the least a
//    freedesktop Trash move does), `gio trash` on them and the vault's whole
//    job on them, in alternating rounds on fresh copies. The job is the plan
//    (each path checked), the move through the one mover (validated again,
//    noted ahead, moved, journalled into a journal that already holds 5,000
//    items) and the journal's flush to its file. Against `gio trash` both
//    are timed the same way: as whole processes, from the fork to the exit
//    (`gio` with the paths as arguments; this program with --move, which
//    loads the journal, plans, moves and flushes), which of the two goes
//    first alternating from round to round. The job is timed once more
//    in-process, plan, move and flush apart (their sum is the job). The move
//    runs on a worker as in the app; a "main thread" takes what the move
//    hands it (each batch's progress, the journal's notifications) and times
//    each task, in wall time and in the thread's processor time.
//    Target: the whole job at most 0.7x `gio trash`, for 2,000 files in one
//    folder and for 20,000 files over 2,000 folders.
// 2. The system calls per item of the whole job and of `gio trash`
//    (`strace -f -c`), and the file calls the main thread makes while the
//    move runs (there should be none).
// 3. With --walk: 20 folders of 10,000 files validated as the move validates
//    them (three at once) against a bare walk of them (each folder listed,
//    each entry stat'ed relative to it, three folders at once).
//
// Usage: bench_vault_move [FILES [FOLDERS [ROUNDS]]]   (defaults 2000 1 5)
//        bench_vault_move 20000 2000 3
//        bench_vault_move --walk [ROUNDS]
//        bench_vault_move --prepare HOME SUPPORT FILES FOLDERS   (the files and the journal for one --move)
//        bench_vault_move --move HOME SUPPORT FILES FOLDERS   (the whole job on HOME/files, as a process)
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSyscalls.h"
#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FreedesktopTrash.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"

namespace {

using bench::Clock;
using bench::secondsSince;

void writeSmallFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("creating " + path);
  (void)!::write(fd, "data\n", 5);
  ::close(fd);
}

// The files a run moves: `count` below `root`, right in it for one folder,
// else in `folders` subfolders of it, each holding its share.
struct Spread {
  int count = 2000;
  int folders = 1;
};

std::vector<std::string> madePaths(const std::string& root, const Spread& spread) {
  std::vector<std::string> paths;
  paths.reserve(static_cast<size_t>(spread.count));
  for (int i = 0; i < spread.count; ++i) {
    const std::string folder = spread.folders <= 1 ? root : root + "/d" + std::to_string(i % spread.folders);
    paths.push_back(folder + "/f" + std::to_string(i) + ".tmp");
  }
  return paths;
}

std::vector<std::string> makeFiles(const std::string& root, const Spread& spread) {
  std::filesystem::create_directories(root);
  for (int d = 0; spread.folders > 1 && d < spread.folders; ++d)
    std::filesystem::create_directory(root + "/d" + std::to_string(d));
  std::vector<std::string> paths = madePaths(root, spread);
  for (const std::string& path : paths) writeSmallFile(path);
  return paths;
}

std::string folderOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The main thread's queue: tasks run one at a time, each timed.
class MainLoop {
 public:
  void post(std::function<void()> task) {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }
  void quit() {
    post([this] { running_ = false; });
  }
  void run() {
    running_ = true;
    while (running_) {
      std::function<void()> task;
      {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      const auto start = Clock::now();
      const double cpuStart = threadSeconds();
      task();
      durations.push_back(secondsSince(start));
      cpu.push_back(threadSeconds() - cpuStart);
    }
  }
  std::vector<double> durations;
  std::vector<double> cpu;  // the thread's processor time: a busy machine's preemptions left out

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = true;
};

// The floor: per file, its information written (O_EXCL) and the file
// renamed into files/ without replacing anything.
double floorMove(const std::vector<std::string>& paths, const std::string& trash) {
  std::filesystem::create_directories(trash + "/files");
  std::filesystem::create_directories(trash + "/info");
  const int info = ::open((trash + "/info").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int files = ::open((trash + "/files").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::map<std::string, int> from;
  for (const std::string& path : paths)
    if (!from.count(folderOf(path)))
      from[folderOf(path)] = ::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const auto start = Clock::now();
  char date[32];
  const time_t now = ::time(nullptr);
  tm parts{};
  ::localtime_r(&now, &parts);
  ::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &parts);
  for (const std::string& path : paths) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string text = "[Trash Info]\nPath=" + path + "\nDeletionDate=" + date + "\n";
    const int fd = ::openat(info, (name + ".trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
    if (::renameat2(from[folderOf(path)], name.c_str(), files, name.c_str(), RENAME_NOREPLACE) != 0) std::abort();
  }
  const double took = secondsSince(start);
  ::close(info);
  ::close(files);
  for (const auto& [folder, fd] : from) ::close(fd);
  return took;
}

// A whole process's wall time from the fork to the exit, and the processor
// time it used (user and system): beside the wall time, what a busy
// machine's waits leave out.
struct ProcessTime {
  double wall = 0;
  double processor = 0;
};

// Waits for `child`, started at `start`; nothing unless it exited with 0.
std::optional<ProcessTime> reap(pid_t child, Clock::time_point start) {
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double wall = secondsSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return ProcessTime{wall, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// `gio trash` on the files as a whole process, into a Trash under `dataHome`
// (the files on its volume): the desktop's own move. The paths are given
// relative to `base`, where it runs, so that many fit on its command line.
// Nothing when it is not there or did not move them all.
std::vector<std::string> relativeTo(const std::vector<std::string>& paths, const std::string& base) {
  std::vector<std::string> relative;
  relative.reserve(paths.size());
  for (const std::string& path : paths) relative.push_back(path.substr(base.size() + 1));
  return relative;
}

std::optional<ProcessTime> gioTrash(const std::vector<std::string>& paths, const std::string& base,
                                    const std::string& dataHome) {
  std::filesystem::create_directories(dataHome);
  std::vector<std::string> relative = relativeTo(paths, base);
  std::vector<char*> argv{const_cast<char*>("gio"), const_cast<char*>("trash")};
  for (std::string& path : relative) argv.push_back(path.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    if (::chdir(base.c_str()) != 0) std::_Exit(126);
    ::execvp("gio", argv.data());
    std::_Exit(127);
  }
  const std::optional<ProcessTime> took = reap(child, start);
  if (!took) return std::nullopt;
  for (const std::string& path : paths)
    if (::access(path.c_str(), F_OK) == 0) return std::nullopt;
  return took;
}

std::vector<std::string> systemRoots() {
  std::vector<std::string> roots;
  for (const std::string& r : bm::systemFolders())
    if (r != "/tmp") roots.push_back(r);
  return roots;
}

struct MoveRun {
  double seconds = 0;  // the whole job: plan, move and flush
  double plan = 0;
  double move = 0;
  double flush = 0;
  size_t moved = 0;
  size_t errors = 0;
  std::string firstError;
  std::vector<double> mainTasks;     // seconds of each main-thread task during the move
  std::vector<double> mainTasksCpu;  // and the main thread's processor seconds in each
  size_t progressUpdates = 0;
};

// A journal that already holds 5,000 items, in `support`.
void prepareJournal(const std::string& home, const std::string& support) {
  bm::ReclaimJournal journal(support + "/journal.json");
  const bm::Uuid old = journal.beginEntry("Earlier sweep", bm::JournalEntry::Kind::sweep);
  std::vector<bm::TrashedItem> earlier;
  for (int i = 0; i < 5000; ++i)
    earlier.push_back({home + "/old/item" + std::to_string(i),
                       home + "/.local/share/Trash/files/item" + std::to_string(i), 4096, "1:" + std::to_string(i),
                       "Caches", false, "npm"});
  journal.appendItems(earlier, old);
  journal.flush();
}

// The vault's whole job on `paths` as the app runs it, over the journal
// prepareJournal left in `support`: planned, then moved on a worker while
// this thread is the main thread, then the journal flushed.
MoveRun vaultMove(const std::string& home, const std::vector<std::string>& paths, const std::string& support,
                  const std::function<void()>& atStart = {}, const std::function<void()>& atEnd = {}) {
  bm::ReclaimJournal journal(support + "/journal.json");
  const bm::Uuid entry = journal.beginEntry("Findings", bm::JournalEntry::Kind::findings);
  journal.addObserver([] {});  // a window that hears of each change

  MoveRun run;
  const auto jobStart = Clock::now();
  const bm::VaultPolicy policy(
      std::make_shared<const bm::PathPolicy>(bm::HomePaths{home, home + "/.local/share/Trash"}), systemRoots(),
      bm::VCSIgnoreCheck{});
  bm::FreedesktopTrash trash(home + "/.local/share/Trash");
  // As VaultService::makeDefault makes it: one move's re-checks share what
  // they learn of the folders above their items.
  const bm::VaultService service([&](const std::vector<std::string>& p, const std::vector<std::string>& r,
                                     const bm::VaultMeterRef& m) { return policy.makePlan(p, r, m); },
                                 bm::VaultService::ValidatorPerMove{[&]() -> bm::VaultService::Validator {
                                   auto markers = std::make_shared<bm::RepositoryMarkers>();
                                   return [&policy, markers](const bm::VaultPlanItem& item, const std::string& nonce,
                                                             const bm::VaultMeterRef& m) {
                                     policy.revalidate(item, nonce, m, markers.get());
                                   };
                                 }},
                                 &trash);
  const bm::VaultPlan plan = service.plan(paths, {home}, nullptr);
  run.plan = secondsSince(jobStart);

  MainLoop mainLoop;
  journal.writeInBackground([&](std::function<void()> task) { mainLoop.post(std::move(task)); });
  bm::VaultMoveResult result;
  std::atomic<bool> go{false};
  std::thread worker([&] {
    while (!go) std::this_thread::yield();
    bm::VaultService::MoveRequest request;
    request.items = plan.items;
    request.planNonce = plan.planNonce;
    request.context = bm::JournalContext{entry, "Findings"};
    request.journal = &journal;
    // As the models do: each batch's progress lands on the main thread.
    request.progress = [&](const bm::VaultMoveProgress& progress) {
      mainLoop.post([&run, progress] {
        ++run.progressUpdates;
        volatile double fraction = progress.totalBytes == 0 ? 0.0
                                                            : static_cast<double>(progress.movedBytes) /
                                                                  static_cast<double>(progress.totalBytes);
        (void)fraction;
      });
    };
    std::vector<std::jthread> helpers;
    std::mutex helpersLock;
    request.startElsewhere = [&](const std::function<void()>& task) {
      std::lock_guard guard(helpersLock);
      helpers.emplace_back(task);
      return true;
    };
    const auto t = Clock::now();
    result = service.moveToTrash(request);
    helpers.clear();
    run.move = secondsSince(t);
    const auto flushStart = Clock::now();
    journal.flush();
    run.flush = secondsSince(flushStart);
    run.seconds = secondsSince(jobStart);
    mainLoop.post([&] {
      if (atEnd) atEnd();
    });
    mainLoop.quit();
  });
  mainLoop.post([&] {
    if (atStart) atStart();
    go = true;
  });
  mainLoop.run();
  worker.join();
  journal.writeInBackground(nullptr);
  run.moved = result.movedPaths.size();
  run.errors = result.record.problems.size();
  if (!result.record.problems.empty()) {
    const bm::MoveProblem& first = result.record.problems.front();
    run.firstError = first.path + ": step " + std::to_string(static_cast<int>(first.failure.step)) + ", Trash step " +
                     std::to_string(static_cast<int>(first.failure.trash.step)) + ", " +
                     std::strerror(first.failure.trash.error) + " " + first.failure.detail;
  }
  // The first task lets the move start, the last two end the loop.
  if (mainLoop.durations.size() > 3) {
    run.mainTasks.assign(mainLoop.durations.begin() + 1, mainLoop.durations.end() - 2);
    run.mainTasksCpu.assign(mainLoop.cpu.begin() + 1, mainLoop.cpu.end() - 2);
  }
  return run;
}

// This program's --move on HOME/files as a whole process, from the fork to
// the exit. Nothing when it did not move them all.
std::vector<std::string> wholeMoveCommand(const char* self, const std::string& home, const std::string& support,
                                          const Spread& spread) {
  return {self, "--move", home, support, std::to_string(spread.count), std::to_string(spread.folders)};
}

std::optional<ProcessTime> wholeMove(const char* self, const std::string& home, const std::string& support,
                                     const Spread& spread) {
  std::vector<std::string> words = wholeMoveCommand(self, home, support, spread);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execv(self, argv.data());
    std::_Exit(127);
  }
  return reap(child, start);
}

double median(const std::vector<double>& values) {
  return values.empty() ? 0.0 : bench::median(values);
}

// One folder listed and every entry stat'ed relative to it, folders below
// entered: what a walk of it cannot do without.
uint64_t bareWalk(int dirfd) {
  DIR* dir = ::fdopendir(dirfd);
  if (!dir) {
    ::close(dirfd);
    return 0;
  }
  uint64_t entries = 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ++entries;
    if (S_ISDIR(st.st_mode)) {
      const int child = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) entries += bareWalk(child);
    }
  }
  ::closedir(dir);
  return entries;
}

// `work` for each index on three threads at once, as the move's checks run.
double onThree(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) work(i);
    });
  for (std::thread& thread : threads) thread.join();
  return secondsSince(start);
}

// The main thread's file calls during one move, as strace saw them.
void underStrace(const char* self, const std::string& root, const Spread& spread) {
  const std::string log = root + "/strace.log";
  const std::string count = std::to_string(spread.count), folders = std::to_string(spread.folders);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execlp("strace", "strace", "-f", "-qq", "-e", "trace=%file,%desc", "-o", log.c_str(), self, "--traced",
             root.c_str(), count.c_str(), folders.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("strace: not run here (exit %d)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return;
  }
  std::ifstream lines(log);
  std::string line, mainThread;
  bool inside = false;
  int calls = 0;
  std::vector<std::string> seen;
  while (std::getline(lines, line)) {
    if (line.find("bm-vault-move-begin") != std::string::npos) {
      mainThread = line.substr(0, line.find(' '));
      inside = true;
      continue;
    }
    if (line.find("bm-vault-move-end") != std::string::npos) break;
    if (!inside || line.substr(0, line.find(' ')) != mainThread) continue;
    ++calls;
    if (seen.size() < 5) seen.push_back(line.substr(0, 120));
  }
  std::printf("strace: %d file calls on the main thread during the move\n", calls);
  for (const std::string& call : seen) std::printf("  %s\n", call.c_str());
  std::filesystem::remove(log);
}

// The system calls per item of the whole job and of `gio trash`, each on
// fresh files.
void callsPerItem(const char* self, const std::string& root, const Spread& spread) {
  const std::string base = root + "/calls";
  const std::string home = base + "/home";
  makeFiles(home + "/files", spread);
  prepareJournal(home, base + "/support");
  if (auto job = bench::countSyscalls(wholeMoveCommand(self, home, base + "/support", spread), base + "/job.log"))
    std::printf("system calls, whole job: %s\n", bench::perItem(*job, spread.count).c_str());
  else
    std::printf("system calls, whole job: strace not run here\n");
  const std::vector<std::string> gioFiles = makeFiles(base + "/gio/files", spread);
  std::vector<std::string> gio{"gio", "trash"};
  for (const std::string& path : relativeTo(gioFiles, base + "/gio")) gio.push_back(path);
  if (auto counted =
          bench::countSyscalls(gio, base + "/gio.log", base + "/gio", {"XDG_DATA_HOME=" + base + "/gio/data"}))
    std::printf("system calls, gio trash: %s\n", bench::perItem(*counted, spread.count).c_str());
  std::filesystem::remove_all(base);
}

std::string loadAverage() {
  std::ifstream loadFile("/proc/loadavg");
  std::string load;
  std::getline(loadFile, load);
  return load;
}

// 20 folders of 10,000 files: validated against a bare walk.
void validationAgainstWalk(const std::string& root, int rounds) {
  const std::string home = root + "/walk/home";
  auto start = Clock::now();
  std::vector<std::string> folders;
  for (int d = 0; d < 20; ++d) {
    folders.push_back(home + "/folder" + std::to_string(d));
    makeFiles(folders.back(), Spread{10000, 1});
  }
  std::printf("made 200,000 files in %.1f s\n", secondsSince(start));
  const bm::VaultPolicy policy(
      std::make_shared<const bm::PathPolicy>(bm::HomePaths{home, home + "/.local/share/Trash"}), systemRoots(),
      bm::VCSIgnoreCheck{});
  const bm::VaultPlan plan = policy.makePlan(folders, {home}, nullptr);
  for (const bm::VaultPlanItem& item : plan.items)
    if (item.denied) std::printf("  refused %s: %s\n", item.resolvedPath.c_str(), bm::toString(*item.denied).c_str());
  std::vector<double> walks, validations;
  for (int round = 0; round < rounds; ++round) {
    std::atomic<uint64_t> entries{0};
    walks.push_back(onThree(folders.size(), [&](size_t i) {
      entries += bareWalk(::open(folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }));
    std::atomic<int> failed{0};
    validations.push_back(onThree(plan.items.size(), [&](size_t i) {
      try {
        policy.revalidate(plan.items[i], plan.planNonce, nullptr);
      } catch (const std::exception&) {
        ++failed;
      }
    }));
    std::printf("round %d: bare walk %.3f s (%llu entries), validation %.3f s (%.2fx)%s\n", round, walks.back(),
                static_cast<unsigned long long>(entries.load()), validations.back(), validations.back() / walks.back(),
                failed ? " (some refused)" : "");
  }
  std::printf("20 x 10,000 files: bare walk median %.3f s, validation median %.3f s, ratio %.2fx\n", median(walks),
              median(validations), median(validations) / median(walks));
}

}  // namespace

int main(int argc, char** argv) {
  auto spreadOf = [&](int at) {
    Spread spread;
    spread.count = std::max(1, std::atoi(argv[at]));
    spread.folders = std::clamp(std::atoi(argv[at + 1]), 1, spread.count);
    return spread;
  };
  if (argc == 5 && std::strcmp(argv[1], "--traced") == 0) {
    // One move, its main thread's window marked by two probes of its own.
    const std::string root = argv[2];
    const Spread spread = spreadOf(3);
    const std::string home = root + "/traced/home";
    const std::vector<std::string> paths = makeFiles(home + "/files", spread);
    prepareJournal(home, root + "/traced/support");
    const MoveRun run = vaultMove(
        home, paths, root + "/traced/support", [] { (void)!::access("/bm-vault-move-begin", F_OK); },
        [] { (void)!::access("/bm-vault-move-end", F_OK); });
    std::filesystem::remove_all(root + "/traced");
    return run.moved == paths.size() ? 0 : 1;
  }
  if (argc == 6 && std::strcmp(argv[1], "--prepare") == 0) {
    makeFiles(std::string(argv[2]) + "/files", spreadOf(4));
    prepareJournal(argv[2], argv[3]);
    return 0;
  }
  if (argc == 6 && std::strcmp(argv[1], "--move") == 0) {
    const Spread spread = spreadOf(4);
    const std::vector<std::string> paths = madePaths(std::string(argv[2]) + "/files", spread);
    const MoveRun run = vaultMove(argv[2], paths, argv[3]);
    return run.moved == paths.size() ? 0 : 1;
  }
  const bool walk = argc > 1 && std::strcmp(argv[1], "--walk") == 0;
  Spread spread;
  if (!walk && argc > 1) spread.count = std::max(1, std::atoi(argv[1]));
  if (!walk && argc > 2) spread.folders = std::clamp(std::atoi(argv[2]), 1, spread.count);
  const int roundsAt = walk ? 2 : 3;
  const int rounds = argc > roundsAt ? std::max(1, std::atoi(argv[roundsAt])) : 5;
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bm-bench-vault-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  root = std::filesystem::canonical(root).string();
  std::printf("fixture: %s\n", root.c_str());
  if (walk) {
    validationAgainstWalk(root, rounds);
    std::filesystem::remove_all(root);
    return 0;
  }
  std::printf("%d files in %d folder%s, %d rounds; load at the start: %s\n", spread.count, spread.folders,
              spread.folders == 1 ? "" : "s", rounds, loadAverage().c_str());

  // 1. Side by side, alternating, each on fresh files.
  std::vector<double> floors, moves, plans, movesOnly, flushes, wholes, mainTasks, mainTasksCpu, gios, gioRatios;
  std::vector<double> wholeCpus, gioCpus, gioCpuRatios;
  size_t updates = 0;
  const size_t count = static_cast<size_t>(spread.count);
  for (int round = 0; round < rounds; ++round) {
    const std::string base = root + "/round" + std::to_string(round);
    const std::vector<std::string> floorFiles = makeFiles(base + "/floor/files", spread);
    const std::string home = base + "/home";
    const std::vector<std::string> ours = makeFiles(home + "/files", spread);
    prepareJournal(home, base + "/support");
    const std::string wholeHome = base + "/whole/home";
    makeFiles(wholeHome + "/files", spread);
    prepareJournal(wholeHome, base + "/whole/support");
    const std::vector<std::string> gioFiles = makeFiles(base + "/gio/files", spread);
    ::sync();
    // Alternating which of the two whole processes goes first.
    std::optional<ProcessTime> gio, whole;
    if (round % 2 == 0) {
      gio = gioTrash(gioFiles, base + "/gio", base + "/gio/data");
      whole = wholeMove(argv[0], wholeHome, base + "/whole/support", spread);
    } else {
      whole = wholeMove(argv[0], wholeHome, base + "/whole/support", spread);
      gio = gioTrash(gioFiles, base + "/gio", base + "/gio/data");
    }
    const double floor = floorMove(floorFiles, base + "/floor/Trash");
    const MoveRun run = vaultMove(home, ours, base + "/support");
    if (run.moved != count)
      std::printf("  round %d: %zu moved, %zu errors (%s)\n", round, run.moved, run.errors, run.firstError.c_str());
    if (!whole) std::printf("  round %d: the whole job as a process did not move every file\n", round);
    floors.push_back(floor);
    moves.push_back(run.seconds);
    plans.push_back(run.plan);
    movesOnly.push_back(run.move);
    flushes.push_back(run.flush);
    mainTasks.insert(mainTasks.end(), run.mainTasks.begin(), run.mainTasks.end());
    mainTasksCpu.insert(mainTasksCpu.end(), run.mainTasksCpu.begin(), run.mainTasksCpu.end());
    updates += run.progressUpdates;
    if (whole) {
      wholes.push_back(whole->wall);
      wholeCpus.push_back(whole->processor);
    }
    if (gio) {
      gios.push_back(gio->wall);
      gioCpus.push_back(gio->processor);
    }
    if (gio && whole) {
      gioRatios.push_back(whole->wall / gio->wall);
      gioCpuRatios.push_back(whole->processor / gio->processor);
    }
    char gioText[160] = "gio trash not run";
    if (gio && whole)
      std::snprintf(gioText, sizeof gioText,
                    "whole process %.3f s, gio trash %.3f s (%.2fx; processor time %.3f s against %.3f s, %.2fx)",
                    whole->wall, gio->wall, whole->wall / gio->wall, whole->processor, gio->processor,
                    whole->processor / gio->processor);
    std::printf(
        "round %d: floor %.3f s; in-process job %.3f s (plan %.3f, move %.3f, flush %.3f; %.2fx floor); %s; "
        "%zu main-thread tasks, %zu progress updates\n",
        round, floor, run.seconds, run.plan, run.move, run.flush, run.seconds / floor, gioText, run.mainTasks.size(),
        run.progressUpdates);
    std::filesystem::remove_all(base);
  }
  std::printf(
      "%d files in-process: floor median %.3f s, whole job median %.3f s (%.2fx; plan %.3f, move %.3f, flush "
      "%.3f)\n",
      spread.count, median(floors), median(moves), median(moves) / median(floors), median(plans), median(movesOnly),
      median(flushes));
  if (!gioRatios.empty()) {
    const double ratio = median(gioRatios);
    std::printf(
        "%d files in %d folder%s as whole processes: job median %.3f s, gio trash median %.3f s, ratio median %.2fx "
        "(best %.2fx, worst %.2fx)   (<= 0.7x)   %s\n",
        spread.count, spread.folders, spread.folders == 1 ? "" : "s", median(wholes), median(gios), ratio,
        *std::min_element(gioRatios.begin(), gioRatios.end()), *std::max_element(gioRatios.begin(), gioRatios.end()),
        ratio <= 0.7 ? "met" : "MISSED");
    std::printf("  their processor time: job median %.3f s, gio trash median %.3f s, ratio median %.2fx\n",
                median(wholeCpus), median(gioCpus), median(gioCpuRatios));
  }
  std::printf("load at the end: %s\n", loadAverage().c_str());
  std::printf(
      "main thread: %zu tasks (%zu progress updates), median %.3f ms, longest %.3f ms; its processor time "
      "median %.3f ms, longest %.3f ms\n",
      mainTasks.size(), updates, median(mainTasks) * 1000,
      mainTasks.empty() ? 0.0 : *std::max_element(mainTasks.begin(), mainTasks.end()) * 1000,
      median(mainTasksCpu) * 1000,
      mainTasksCpu.empty() ? 0.0 : *std::max_element(mainTasksCpu.begin(), mainTasksCpu.end()) * 1000);

  // 2. Under strace.
  callsPerItem(argv[0], root, spread);
  underStrace(argv[0], root, spread);
  std::filesystem::remove_all(root);
  return 0;
}
