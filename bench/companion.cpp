// The tray companion's costs against their targets. One mode per run:
//   bench_companion tree DIR FOLDERS [FILES] makes DIR/files: FOLDERS folders
//                                           (FILES files each, default 10;
//                                           chains 4 levels deep)
//   bench_companion trash DIR               the bounded Trash measurement of
//                                           DIR (a Trash: DIR/files); run it
//                                           beside `du -s DIR/files`
//   bench_companion trash-fds DIR           the same with the descriptor
//                                           limit set to those open + depth + 3
//   bench_companion watch DIR [ROUNDS]      the companion's watches over DIR as
//                                           the home (its apps' folders and
//                                           Trash): how many beside the home's
//                                           folders (target: under 50), and
//                                           their set-up time
//   bench_companion burst DIR EVENTS        EVENTS file events in the home
//                                           DIR's AppImage folder: the watcher thread's CPU over
//                                           the burst (target: 5 % of a core)
//                                           and the batches (target: one)
//   bench_companion idle DIR SECONDS        the watcher over a quiet DIR: its
//                                           CPU and wake-ups (target: none)
//   bench_companion minute DIR SECONDS      the look at the volume's free space
//                                           once a minute (DIR as the home):
//                                           one look's CPU over 2,000 looks,
//                                           then the growth history idle for
//                                           SECONDS without the looks and
//                                           SECONDS with them (at least 300 for
//                                           a few looks), as process CPU per
//                                           hour
//   bench_companion store DIR               companion.json of 300 known apps
//                                           and 40 departed ones, loaded and
//                                           decoded (target: 10 ms)
//   bench_companion popover DIR ROUNDS      the tray popup made, shown and
//                                           painted over live services
//                                           (target: 100 ms). The timed part
//                                           sits between access() calls on
//                                           /bm-popover-begin and -end: under
//                                           strace -f the main thread's file
//                                           calls between them are its disk work
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "apps/AppFolders.h"
#include "companion/CompanionStore.h"
#include "companion/DiskWatcher.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/GrowthHistoryFile.h"
#include "disk/qt/GrowthHistory.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMType.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PreferenceStore.h"
#include "platform/StateFile.h"
#include "screens/companion/CompanionPopover.h"

namespace {

using namespace bm;
namespace fs = std::filesystem;

constexpr int kDepth = 4;

int usage() {
  std::fprintf(stderr,
               "usage: bench_companion tree DIR FOLDERS [FILES] | trash DIR | trash-fds DIR | watch DIR [ROUNDS] |\n"
               "       burst DIR EVENTS | idle DIR SECONDS | minute DIR SECONDS | store DIR | popover DIR ROUNDS\n");
  return 2;
}

// FOLDERS folders in chains of kDepth below DIR/files, FILES small files each.
int makeTree(const std::string& dir, long folders, int filesEach) {
  const fs::path files = fs::path(dir) / "files";
  fs::create_directories(fs::path(dir) / "info");
  std::string content(3000, 'x');
  long made = 0;
  for (long top = 0; made < folders; ++top) {
    fs::path folder = files / ("item-" + std::to_string(top));
    for (int level = 0; level < kDepth && made < folders; ++level, ++made) {
      folder /= "level-" + std::to_string(level);
      fs::create_directories(folder);
      for (int i = 0; i < filesEach; ++i) std::ofstream(folder / ("file-" + std::to_string(i))) << content;
    }
  }
  std::printf("%ld folders, %ld files below %s\n", made, made * filesEach, files.c_str());
  return 0;
}

FreedesktopTrash fixtureTrash(const std::string& dir) {
  return FreedesktopTrash(dir, [] { return std::vector<MountEntry>{}; });
}

int measureTrash(const std::string& dir) {
  FreedesktopTrash trash = fixtureTrash(dir);
  const std::optional<uint64_t> bytes = trash.measure(TrashMeasureBounds{});
  if (!bytes) {
    std::printf("no answer\n");
    return 1;
  }
  std::printf("%llu bytes\n", static_cast<unsigned long long>(*bytes));
  return 0;
}

int measureTrashWithFewDescriptors(const std::string& dir) {
  FreedesktopTrash trash = fixtureTrash(dir);
  const std::optional<uint64_t> unbounded = trash.measure(TrashMeasureBounds{});
  // The tree is kDepth folders deep below files/ (the chains' first folder
  // counts too).
  const int open = bench::openDescriptors();
  const rlim_t limit = static_cast<rlim_t>(open + kDepth + 1 + 3);
  rlimit previous{};
  ::getrlimit(RLIMIT_NOFILE, &previous);
  rlimit tight{limit, previous.rlim_max};
  if (::setrlimit(RLIMIT_NOFILE, &tight) != 0) {
    std::perror("setrlimit");
    return 1;
  }
  const std::optional<uint64_t> bounded = trash.measure(TrashMeasureBounds{});
  ::setrlimit(RLIMIT_NOFILE, &previous);
  std::printf("%d open before, limit %llu: %s (unlimited %s)\n", open, static_cast<unsigned long long>(limit),
              bounded ? std::to_string(*bounded).c_str() : "no answer",
              unbounded ? std::to_string(*unbounded).c_str() : "no answer");
  return bounded && bounded == unbounded ? 0 : 1;
}

// User + system seconds of one thread of this process.
double threadCpuSeconds(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // Fields after the command's closing parenthesis; utime and stime are the
  // 14th and 15th of the whole line.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Run time (ns) and times run on a CPU of one thread.
std::pair<unsigned long long, unsigned long long> threadSchedstat(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  unsigned long long run = 0, wait = 0, slices = 0;
  stat >> run >> wait >> slices;
  return {run, slices};
}

std::vector<pid_t> otherThreads() {
  std::vector<pid_t> tids;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    const pid_t tid = std::stoi(entry.path().filename().string());
    if (tid != ::gettid()) tids.push_back(tid);
  }
  return tids;
}

struct Counted {
  std::mutex mutex;
  std::vector<DiskChangeBatch> batches;
};

// The companion's watches with DIR as the home.
DiskWatcher::Options watchOptions(const std::string& dir) {
  return DiskWatcher::Options::standard(InstalledAppsSnapshot::roots(AppFolders::linuxDefaults(dir, dir + "/system")),
                                        {dir + "/.local/share/Trash"});
}

int timeWatchSetup(const std::string& dir, int rounds) {
  size_t folders = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied))
    if (entry.is_directory() && !entry.is_symlink()) ++folders;
  std::vector<double> seconds;
  size_t watched = 0;
  for (int round = 0; round < rounds; ++round) {
    DiskWatcher watcher(watchOptions(dir), [](const DiskChangeBatch&) {});
    const auto start = bench::Clock::now();
    std::string problem;
    if (!watcher.start(&problem)) {
      std::printf("not watching: %s\n", problem.c_str());
      return 1;
    }
    seconds.push_back(bench::secondsSince(start));
    watched = watcher.watchCount();
    watcher.stop();
  }
  std::printf(
      "%zu folders in the home; %zu watches (target: under 50), set in median %.6f s (min %.6f, max %.6f)"
      " over %d round(s)\n",
      folders, watched, bench::median(seconds), *std::min_element(seconds.begin(), seconds.end()),
      *std::max_element(seconds.begin(), seconds.end()), rounds);
  return 0;
}

int timeBurst(const std::string& dir, long events) {
  const fs::path burst = fs::path(dir) / "Applications";
  fs::create_directories(burst);
  Counted counted;
  DiskWatcher watcher(watchOptions(dir), [&counted](const DiskChangeBatch& batch) {
    std::lock_guard lock(counted.mutex);
    counted.batches.push_back(batch);
  });
  if (!watcher.start()) return 1;
  const std::vector<pid_t> threads = otherThreads();
  auto cpu = [&threads] {
    double total = 0;
    for (pid_t tid : threads) total += threadCpuSeconds(tid);
    return total;
  };
  const double cpuBefore = cpu();
  const auto start = bench::Clock::now();
  // Each file gives a creation and a close after writing: two events.
  for (long i = 0; i < events / 2; ++i) std::ofstream(burst / std::to_string(i)) << 'x';
  const double writing = bench::secondsSince(start);
  // The first batch is due 3 s after the first event; the next would wait 45 s.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const double watcherCpu = cpu() - cpuBefore;
  watcher.stop();
  std::lock_guard lock(counted.mutex);
  std::printf("%ld events in %.2f s; watcher thread %.3f s CPU = %.1f %% of a core over the burst\n", events, writing,
              watcherCpu, 100 * watcherCpu / writing);
  for (const DiskChangeBatch& batch : counted.batches)
    std::printf("batch: %zu paths%s\n", batch.paths.size(), batch.mustRescan ? ", must rescan" : "");
  std::printf("%zu batch(es) within the 45 s window\n", counted.batches.size());
  fs::remove_all(burst);
  return 0;
}

int watchIdle(const std::string& dir, int seconds) {
  DiskWatcher watcher(watchOptions(dir), [](const DiskChangeBatch&) {});
  if (!watcher.start()) return 1;
  const std::vector<pid_t> threads = otherThreads();
  std::vector<std::pair<unsigned long long, unsigned long long>> before;
  for (pid_t tid : threads) before.push_back(threadSchedstat(tid));
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  unsigned long long runNs = 0, wakeups = 0;
  for (size_t i = 0; i < threads.size(); ++i) {
    const auto after = threadSchedstat(threads[i]);
    runNs += after.first - before[i].first;
    wakeups += after.second - before[i].second;
  }
  const size_t watched = watcher.watchCount();
  watcher.stop();
  std::printf("%zu folders watched for %d s by %zu thread(s): %.6f s CPU (%.4f %% of a core), %llu wake-up(s)\n",
              watched, seconds, threads.size(), static_cast<double>(runNs) / 1e9,
              static_cast<double>(runNs) / 1e7 / seconds, wakeups);
  return 0;
}

// The process's CPU seconds while the event loop runs `seconds` with the
// history as the app leaves it at launch: its 15-minute readings, and the
// minute's looks when `looking`.
double idleSeconds(const std::string& dir, WorkerPool& workers, int seconds, bool looking) {
  GrowthHistory history(dir + "/growth-" + (looking ? "looking" : "plain") + ".json",
                        GrowthHistory::Environment::live(dir, workers));
  history.startTimer();
  if (looking) history.startChecking();
  // The first reading and the file's load out of the way.
  while (history.isReading() || !history.isLoaded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double before = bench::processSeconds();
  QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
  const double spent = bench::processSeconds() - before;
  history.flushSaves();
  return spent;
}

int timeMinuteLooks(const std::string& dir, int seconds, int argc, char** argv) {
  QCoreApplication app(argc, argv);
  fs::create_directories(dir);
  WorkerPool workers;
  {
    // One look, as the timer makes it: a worker's statvfs and the answer
    // back on the main thread, compared with the current reading.
    GrowthHistory history(dir + "/growth-looks.json", GrowthHistory::Environment::live(dir, workers));
    history.takeReading();
    while (history.isReading() || !history.isLoaded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    constexpr int looks = 2000;
    const double before = bench::processSeconds();
    const auto start = bench::Clock::now();
    for (int i = 0; i < looks; ++i) {
      history.checkVolume();
      while (history.isLookingAtVolume() || history.isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double perLook = (bench::processSeconds() - before) / looks;
    std::printf("one look: %.1f us CPU (%.1f us wall), %.3f ms CPU an hour at one a minute\n", perLook * 1e6,
                bench::secondsSince(start) / looks * 1e6, perLook * 60 * 1e3);
    history.flushSaves();
  }
  const double plain = idleSeconds(dir, workers, seconds, false);
  const double looking = idleSeconds(dir, workers, seconds, true);
  const double hour = 3600.0 / seconds;
  std::printf(
      "idle %d s each: without looks %.3f ms CPU (%.1f ms an hour), with looks %.3f ms CPU (%.1f ms an hour);"
      " the looks cost %.1f ms CPU an hour\n",
      seconds, plain * 1e3, plain * hour * 1e3, looking * 1e3, looking * hour * 1e3, (looking - plain) * hour * 1e3);
  return 0;
}

int timeStoreLoad(const std::string& dir) {
  CompanionStore store;
  for (int i = 0; i < 300; ++i) {
    const std::string id = "org.example.application" + std::to_string(i);
    store.knownApps[id] = {id, "Application " + std::to_string(i), "/opt/apps/Application " + std::to_string(i)};
  }
  for (int i = 0; i < 40; ++i) {
    DepartedApp app;
    app.appId = "org.example.Departed" + std::to_string(i);
    app.name = "Departed " + std::to_string(i);
    app.path = "/opt/apps/Departed " + std::to_string(i);
    app.departedAt = Date::fromSeconds(1.76e9 + i * 3600);
    app.nextCheck = app.departedAt.addingSeconds(21600);
    app.state = DepartedApp::State::found;
    app.bytes = 123456789ULL * static_cast<uint64_t>(i + 1);
    app.places = i % 7;
    store.departed.push_back(app);
  }
  fs::create_directories(dir);
  const std::string path = (fs::path(dir) / "companion.json").string();
  std::ofstream(path) << encodeCompanionStore(store);
  std::vector<double> seconds;
  for (int round = 0; round < 200; ++round) {
    const auto start = bench::Clock::now();
    StateFile file(path);
    StateFile::LoadResult loaded = file.load();
    std::optional<CompanionStore> decoded = loaded.contents ? decodeCompanionStore(*loaded.contents) : std::nullopt;
    seconds.push_back(bench::secondsSince(start));
    if (!decoded || !(*decoded == store)) {
      std::printf("the store did not come back whole\n");
      return 1;
    }
  }
  std::printf("companion.json of %llu bytes: load and decode median %.3f ms (max %.3f) over 200 rounds\n",
              static_cast<unsigned long long>(fs::file_size(path)), 1000 * bench::median(seconds),
              1000 * *std::max_element(seconds.begin(), seconds.end()));
  return 0;
}

int timePopover(const std::string& dir, int rounds, int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  loadAppFonts();
  fs::create_directories(fs::path(dir) / "Trash" / "files");
  PreferenceStore preferences((fs::path(dir) / "preferences.json").string());
  preferences.setBool(companionKeys::tray, true);
  // Three weeks of readings every 15 minutes, up to now.
  const double now = Date::now().secondsSince1970;
  std::vector<GrowthSample> samples;
  for (int i = 2016; i >= 0; --i) {
    const auto free = static_cast<uint64_t>((80.0 + i * 0.01) * 1073741824.0);
    samples.emplace_back(Date{now - i * 900.0}, free, free + 2147483648ULL, 500ULL * 1073741824ULL);
  }
  const std::string growthPath = (fs::path(dir) / "growth.json").string();
  std::ofstream(growthPath) << encodeGrowthHistory(samples, {});
  CompanionStore store;
  DepartedApp departed;
  departed.appId = "org.example.Editor";
  departed.name = "Editor";
  departed.path = "/opt/Editor";
  departed.departedAt = Date{now - 86400};
  departed.nextCheck = departed.departedAt;
  departed.state = DepartedApp::State::found;
  departed.bytes = 734003200;
  departed.places = 2;
  departed.notified = true;
  store.departed.push_back(departed);
  const std::string storePath = (fs::path(dir) / "companion.json").string();
  std::ofstream(storePath) << encodeCompanionStore(store);

  WorkerPool workers;
  GrowthHistory history(growthPath, GrowthHistory::Environment::live(dir, workers));
  auto inPool = [&workers](std::function<void()> work) { workers.submit(std::move(work)); };
  CompanionCenter::Environment env;
  env.preferences = &preferences;
  env.now = [] { return Date::now(); };
  env.storePath = storePath;
  env.runInBackground = inPool;
  env.startWatcher = [](DiskWatcher::Handler, std::string&) {
    return std::make_shared<DiskWatcher>(DiskWatcher::Options{}, DiskWatcher::Handler{});
  };
  const std::string trashPath = (fs::path(dir) / "Trash").string();
  env.measureTrash = [trashPath](std::stop_token stop) {
    TrashMeasureBounds bounds;
    bounds.stop = stop;
    return fixtureTrash(trashPath).measure(bounds);
  };
  env.growth = &history;
  CompanionCenter center(env);
  center.startWatching();
  auto settle = [&workers] {
    for (int i = 0; i < 20; ++i) {
      workers.drain(std::chrono::seconds(30));
      QCoreApplication::processEvents();
    }
  };
  settle();
  auto open = [&] {
    auto* popover = new CompanionPopover(center, history, [] { return Date::now(); }, {});
    popover->show();
    popover->appeared();
    popover->grab();  // painted once
    return popover;
  };
  delete open();  // the first one loads the fonts' glyphs, as the main window has in the app
  settle();
  std::vector<double> seconds;
  for (int round = 0; round < rounds; ++round) {
    ::access("/bm-popover-begin", F_OK);
    const auto start = bench::Clock::now();
    QWidget* popover = open();
    seconds.push_back(bench::secondsSince(start));
    ::access("/bm-popover-end", F_OK);
    delete popover;
    settle();
  }
  std::printf("popup made, shown and painted: median %.1f ms (min %.1f, max %.1f) over %d rounds\n",
              1000 * bench::median(seconds), 1000 * *std::min_element(seconds.begin(), seconds.end()),
              1000 * *std::max_element(seconds.begin(), seconds.end()), rounds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  const std::string dir = argv[2];
  if (mode == "tree" && (argc == 4 || argc == 5))
    return makeTree(dir, std::atol(argv[3]), argc == 5 ? std::atoi(argv[4]) : 10);
  if (mode == "trash") return measureTrash(dir);
  if (mode == "trash-fds") return measureTrashWithFewDescriptors(dir);
  if (mode == "watch") return timeWatchSetup(dir, argc >= 4 ? std::atoi(argv[3]) : 5);
  if (mode == "burst" && argc == 4) return timeBurst(dir, std::atol(argv[3]));
  if (mode == "idle" && argc == 4) return watchIdle(dir, std::atoi(argv[3]));
  if (mode == "minute" && argc == 4) return timeMinuteLooks(dir, std::atoi(argv[3]), argc, argv);
  if (mode == "store") return timeStoreLoad(dir);
  if (mode == "popover" && argc == 4) return timePopover(dir, std::atoi(argv[3]), argc, argv);
  return usage();
}
