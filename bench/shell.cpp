// How fast the app shell starts and how quiet it stays.
//
//   bench_shell [ROOT] [IDLE_SECONDS]   (defaults /tmp/bm-bench-shell and 60)
//
// ROOT/home is made on first use: the usual folders, 2,000 small files, a
// journal of 5,000 items (1,000 reclaims of 5) and the onboarding done. The
// app runs on the offscreen platform. Each figure printed beside its target:
//   launch    starting a fresh process of this program that builds the app as   <= 500 ms
//             `brindlemoor` does, to the end of the main window's first drawing
//             pass (median of 7 launches)
//   sidebar   one full drawing pass of the sidebar, idle and with a job card     <= 2 ms
//             (median of 41)
//   idle      the window shown for IDLE_SECONDS once the start-up work on the     < 10 ms/s
//             workers has ended: processor time of the process (1 %); paints
//             and timer ticks by receiver are printed
//   hidden    the window hidden, as in the tray, for IDLE_SECONDS / 4: timer     0
//             ticks
//   screens   each page of the sidebar, then each onboarding step on its own,   < 10 ms/s,
//             shown for IDLE_SECONDS / 10 (at least 3 s) once settled (its work  0 paints
//             on the workers ended, then a second):
//             processor time, the main thread's processor time, paints, timer
//             ticks and the workers' wake-ups (context switches of every other
//             thread).
//             The welcome step's illustration is an animation (a lens gliding
//             over a still picture at most 30 frames a second): it paints, is
//             measured over most of its loop (15 s) and held to                  < 30 ms/s
//             Once its loop has played (the clock moved on) it rests on its
//             still frame, and the step is measured again:                       < 10 ms/s,
//                                                                                 0 paints
//   probe     main-thread time per tick of the disk-access check while its       <= 1 ms
//             step shows (8 ticks: the time the main thread spends handling
//             events, all of it counted against the probe); its ticks while
//             the step is hidden                                                  0
//
//   bench_shell --welcome [ROOT] [SECONDS]   only the welcome step while its
//             illustration plays (for a profiler), held to                     < 30 ms/s
//   bench_shell --frames   one loop of the illustration drawn frame by frame
//             into an image, on the GUI thread and on a thread of Qt's pool
//             (there the raster engine draws in line; on any other thread it
//             hands tall fills to the pool and waits), at 1x and 2x
//
//   bench_shell --launch-cpu [ROOT] [ROUNDS]   (default 5 rounds)
//             processor time of a fresh launch until the window is idle (the
//             first paint done, the workers idle, a System Data measurement
//             held and none running): with the System Data measurement an earlier launch
//             kept (fresh)                                                       <= 1 s
//             beside the same launch with none kept, which measures (the
//             reference), alternating; medians and the machine's load
// Exits 1 when a figure misses its target.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchEvents.h"
#include "BenchTiming.h"
#include "app/AppContext.h"
#include "app/BrindlemoorApp.h"
#include "app/MainView.h"
#include "app/MainWindow.h"
#include "app/SectionLabels.h"
#include "app/Sidebar.h"
#include "app/WindowModels.h"
#include "app/WindowState.h"
#include "app/onboarding/DiskAccessStep.h"
#include "app/onboarding/OnboardingFlow.h"
#include "app/onboarding/OnboardingFlowModel.h"
#include "disk/qt/SystemDataCenter.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMFrameClock.h"
#include "kit/BMHeroLoop.h"
#include "kit/BMSurfaces.h"
#include "kit/BMType.h"
#include "model/ScanModel.h"
#include "platform/AppId.h"
#include "platform/HomePaths.h"
#include "platform/PreferenceStore.h"
#include "reviews/qt/ReviewMoveWords.h"
#include "vault/ReclaimJournal.h"
#include "worth/WorthALookRules.h"

extern char** environ;

namespace {

using bench::Clock;
using bench::median;
using bench::processSeconds;
using bench::renderMedian;
using bench::secondsSince;

// Adds up the time the main thread spends handling events (outermost
// deliveries only) and counts paints and timer ticks by receiver.
class BenchApplication : public QApplication {
 public:
  using QApplication::QApplication;

  double busySeconds = 0;
  int paints = 0;
  int timers = 0;
  QMap<QString, int> receivers;
  QObject* ignored = nullptr;                             // the benchmark's own timer
  bool trace = std::getenv("BM_BENCH_TRACE") != nullptr;  // long events to stderr
  Clock::time_point born = Clock::now();

  void reset() {
    busySeconds = 0;
    paints = timers = 0;
    receivers.clear();
  }

  // A receiver's class; a plain timer by its owner's class and its interval,
  // so the printed ticks say whose they are.
  static QString receiverName(QObject* receiver) {
    QString name = QString::fromLatin1(receiver->metaObject()->className());
    if (const auto* timer = qobject_cast<QTimer*>(receiver)) {
      const QObject* owner = timer->parent();
      name += QStringLiteral(" of %1 (%2 ms)")
                  .arg(owner ? QString::fromLatin1(owner->metaObject()->className()) : QStringLiteral("nothing"))
                  .arg(timer->interval());
    }
    return name;
  }

  bool notify(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (receiver != ignored && (type == QEvent::Paint || type == QEvent::Timer)) {
      if (type == QEvent::Paint) ++paints;
      if (type == QEvent::Timer) ++timers;
      ++receivers[receiverName(receiver)];
    }
    if (depth_++ > 0 || receiver == ignored) {
      const bool handled = QApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    const Clock::time_point start = Clock::now();
    const bool handled = QApplication::notify(receiver, event);
    const double took = secondsSince(start);
    busySeconds += took;
    if (trace && took > 0.002)
      std::fprintf(stderr, "  %6.1f ms: %5.1f ms  event %d to %s\n", secondsSince(born) * 1e3 - took * 1e3, took * 1e3,
                   int(type), receiver->metaObject()->className());
    --depth_;
    return handled;
  }

 private:
  int depth_ = 0;
};

BenchApplication& benchApp() {
  return *static_cast<BenchApplication*>(QCoreApplication::instance());
}

// Processor milliseconds a second of the whole process, after settling.
double runFor(double seconds, double* mainCpu = nullptr) {
  return bench::idleFor(benchApp(), seconds, mainCpu);
}

QString receiverList() {
  return bench::receiverList(benchApp());
}

// Context switches of every thread but the main one: how often the workers
// woke.
long workerWakeups() {
  long total = 0;
  const std::string main = std::to_string(::getpid());
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    if (task.path().filename() == main) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::atol(line.c_str() + line.find(':') + 1);
  }
  return total;
}

struct Quiet {
  double cpu = 0;      // ms a second, the whole process
  double mainCpu = 0;  // ms a second, the main thread's processor time
  int paints = 0;
  int ticks = 0;
  long wakeups = 0;  // the workers', over the run
  QString receivers;
  double settled = 0;  // seconds from showing to the start of the measure
};

// One screen left alone for `seconds` once settled: the work it started on
// the workers (an inventory read when a page first shows) has ended, and a
// second more has passed.
Quiet quietOf(bm::WorkerPool& workers, double seconds) {
  const Clock::time_point shown = Clock::now();
  while (!workers.idle() && secondsSince(shown) < 120) runFor(0.25);
  runFor(1.0);
  const double settled = secondsSince(shown);
  const long before = workerWakeups();
  Quiet quiet;
  quiet.cpu = runFor(seconds, &quiet.mainCpu);
  quiet.paints = benchApp().paints;
  quiet.ticks = benchApp().timers;
  quiet.wakeups = workerWakeups() - before;
  quiet.receivers = receiverList();
  quiet.settled = settled;
  return quiet;
}

void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// The generated home; BM_HOME must already point at it.
void makeHome(const std::string& home) {
  namespace fs = std::filesystem;
  if (fs::exists(home + "/.made")) return;
  fs::remove_all(home);
  for (const char* folder : {"Documents", "Downloads", "Pictures", "Music", "Videos", "Desktop", ".cache/npm",
                             ".cache/pip", ".local/share/Trash/files", ".local/share/Trash/info", ".config"})
    fs::create_directories(home + "/" + folder);
  for (int i = 0; i < 2000; ++i) {
    const char* folder = i % 4 == 0 ? "Documents" : i % 4 == 1 ? "Downloads" : i % 4 == 2 ? ".cache/npm" : "Pictures";
    writeFile(home + "/" + folder + "/file-" + std::to_string(i) + ".dat", std::string(512 + i % 4096, 'x'));
  }
  {
    bm::ReclaimJournal journal(bm::applicationSupportPath(bm::HomePaths::ofProcess()) + "/journal.json");
    for (int entry = 0; entry < 1000; ++entry) {
      const bm::Uuid id = journal.beginEntry("Sweep " + std::to_string(entry), bm::JournalEntry::Kind::sweep);
      std::vector<bm::TrashedItem> items;
      for (int k = 0; k < 5; ++k) {
        const std::string name = "item-" + std::to_string(entry) + "-" + std::to_string(k);
        bm::TrashedItem item;
        item.originalPath = home + "/.cache/npm/" + name;
        item.trashPath = home + "/.local/share/Trash/files/" + name;
        item.bytes = 4096ULL * static_cast<uint64_t>(entry + k + 1);
        item.identityToken = "1:" + std::to_string(entry * 5 + k + 1);
        item.group = "Caches";
        items.push_back(item);
      }
      journal.appendItems(items, id);
    }
    journal.flush();
    if (journal.lastSaveError()) std::printf("journal: %s\n", journal.lastSaveError()->c_str());
  }
  writeFile(bm::applicationConfigPath(bm::HomePaths::ofProcess()) + "/preferences.json",
            std::string("{\"") + bm::MainView::onboardingCompletedKey + "\": true}\n");
  writeFile(home + "/.made", "");
}

void setUpApplication() {
  QApplication::setApplicationName("Brindlemoor");
  QApplication::setOrganizationName("Brindlemoor");
  QApplication::setDesktopFileName(bm::kAppId);
  bm::loadAppFonts();
}

// Calls `then` once the window's first drawing pass has ended.
class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget& window, std::function<void()> then) : window_(window), then_(std::move(then)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (receiver == &window_ && event->type() == QEvent::Paint && then_) {
      qApp->removeEventFilter(this);
      // The whole window is drawn in this one pass; the next turn is after it.
      QTimer::singleShot(0, this, std::move(then_));
      then_ = nullptr;
    }
    return false;
  }

 private:
  QWidget& window_;
  std::function<void()> then_;
};

// The launched process: the app as main.cpp builds it; one byte on `fd` when
// the first drawing pass has ended, then the quit sequence.
int launchChild(int argc, char** argv, int fd) {
  BenchApplication app(argc, argv);
  setUpApplication();
  const std::unique_ptr<bm::AppContext> context = bm::AppContext::ofHome(bm::HomePaths::ofProcess());
  bm::BrindlemoorApp brindlemoor{*context, bm::LaunchOptions{}};
  FirstPaint first(brindlemoor.mainWindow(), [&] {
    if (app.trace) std::fprintf(stderr, "  %6.1f ms: first paint ended\n", secondsSince(app.born) * 1e3);
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    ::close(fd);
    brindlemoor.quit();
  });
  if (!brindlemoor.start()) {
    std::fprintf(stderr, "another benchmark app is running over this home\n");
    return 1;
  }
  return QApplication::exec();
}

// The launched process for --launch-cpu: as launchChild, then on until the
// window is idle; its processor seconds (every thread) go to `fd` as text.
// With `forget`, the System Data measurement an earlier launch kept is
// dropped first, so this launch measures.
int launchIdleChild(int argc, char** argv, int fd, bool forget) {
  BenchApplication app(argc, argv);
  setUpApplication();
  // Dropped from the file before the context is made: its System Data
  // centre takes the kept measurement as it is built.
  const bm::HomePaths home = bm::HomePaths::ofProcess();
  if (forget) {
    const std::string path = bm::applicationConfigPath(home) + "/preferences.json";
    nlohmann::json preferences = nlohmann::json::parse(std::ifstream(path), nullptr, false);
    if (preferences.is_object() && preferences.erase(bm::SystemDataCenter::lastMeasurementKey) > 0)
      std::ofstream(path, std::ios::trunc) << preferences.dump();
  }
  const std::unique_ptr<bm::AppContext> context = bm::AppContext::ofHome(home);
  bm::BrindlemoorApp brindlemoor{*context, bm::LaunchOptions{}};
  bool painted = false;
  FirstPaint first(brindlemoor.mainWindow(), [&] { painted = true; });
  if (!brindlemoor.start()) return 1;
  const Clock::time_point started = Clock::now();
  // Idle is a measurement held (kept, or landed from this launch's own run)
  // and none running: a launch that measures is not done before it lands.
  bm::SystemDataCenter& systemData = context->systemData();
  auto busy = [&] {
    return !painted || !context->workers().idle() || systemData.isMeasuring() || !systemData.measurement();
  };
  while (busy() && secondsSince(started) < 300) {
    QElapsedTimer slice;
    slice.start();
    while (slice.elapsed() < 20) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // A launch that never settled gives no figure rather than a short one.
  const std::string text = busy() ? std::string() : std::to_string(processSeconds());
  [[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
  brindlemoor.quit();
  QTimer::singleShot(0, [] { QApplication::quit(); });
  return QApplication::exec();
}

// The processor seconds of one launch to idle (launchIdleChild).
double launchCpuOnce(const char* self, bool forget) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  std::vector<char*> argv{const_cast<char*>(self), const_cast<char*>(forget ? "--launch-forget" : "--launch-idle"),
                          nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string text;
  char buffer[64];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (text.empty()) {
    std::fprintf(stderr, "the launched app never became idle\n");
    std::exit(1);
  }
  return std::atof(text.c_str());
}

int launchCpu(const std::string& root, int rounds) {
  const std::string home = root + "/home";
  std::filesystem::create_directories(root);
  setenv("BM_HOME", home.c_str(), 1);
  makeHome(home);
  launchCpuOnce("/proc/self/exe", true);  // keeps a measurement, and warms the cache
  std::vector<double> fresh, measuring;
  for (int round = 0; round < rounds; ++round) {
    fresh.push_back(launchCpuOnce("/proc/self/exe", false));
    measuring.push_back(launchCpuOnce("/proc/self/exe", true));
  }
  std::ifstream loadFile("/proc/loadavg");
  std::string load;
  std::getline(loadFile, load);
  const double kept = median(fresh), none = median(measuring);
  std::printf("launch to idle, processor time (median of %d, load %s)\n", rounds, load.c_str());
  std::printf("  with a fresh System Data measurement kept  %6.2f s   (<= 1 s)   %s   [%.2f ... %.2f s]\n", kept,
              kept <= 1.0 ? "met" : "MISSED", *std::min_element(fresh.begin(), fresh.end()),
              *std::max_element(fresh.begin(), fresh.end()));
  std::printf("  with none kept (measures)                  %6.2f s               [%.2f ... %.2f s]\n", none,
              *std::min_element(measuring.begin(), measuring.end()),
              *std::max_element(measuring.begin(), measuring.end()));
  return kept <= 1.0 ? 0 : 1;
}

// Seconds from starting a fresh process to the end of its first paint.
double launchOnce(const char* self) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  std::vector<char*> argv{const_cast<char*>(self), const_cast<char*>("--launch"), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  char byte = 0;
  const bool painted = ::read(pipeFds[0], &byte, 1) == 1;
  const double seconds = secondsSince(start);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!painted) {
    std::fprintf(stderr, "the launched app never painted\n");
    std::exit(1);
  }
  return seconds;
}

// One loop of the welcome illustration drawn frame by frame at 30 frames a
// second, each frame only where it changed: wall and processor milliseconds
// a frame (the processor time counts every thread).
struct FrameCost {
  double wall = 0, cpu = 0;
};
FrameCost heroFrameCost(double ratio) {
  const QSizeF size(432, 243);
  QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  bm::HeroCanvas::StillCache cache;
  {
    QPainter painter(&image);
    bm::HeroCanvas::paint(painter, size, 0, &cache);
  }
  const int frames = static_cast<int>(bm::BMHeroLoop::kLoopSeconds * 30);
  const Clock::time_point start = Clock::now();
  const double cpu = processSeconds();
  for (int frame = 1; frame <= frames; ++frame) {
    const double time = frame / 30.0;
    QPainter painter(&image);
    painter.setClipRegion(bm::HeroCanvas::changedArea(size, time - 1 / 30.0, time));
    bm::HeroCanvas::paint(painter, size, time, &cache);
  }
  return {secondsSince(start) * 1e3 / frames, (processSeconds() - cpu) * 1e3 / frames};
}

// The same on a thread of Qt's pool, where the view draws its frames.
FrameCost heroFrameCostInPool(double ratio) {
  FrameCost cost;
  QSemaphore done;
  QThreadPool::globalInstance()->start([&] {
    cost = heroFrameCost(ratio);
    done.release();
  });
  done.acquire();
  return cost;
}

// The onboarding window as the app shows it, on `step`.
void showOnboardingStep(QWidget& window, bm::MainView& view, bm::OnboardingStep step) {
  const bm::HomePaths& home = view.models().scan().homeContext().paths->paths();
  bm::OnboardingFlow::Dependencies dependencies{
      &view.models().preferences(), &view.models().intelligence(),
      bm::DiskAccessProbe(view.models().workers(), bm::DiskAccessProbe::homeFolderCanBeListed(home.home)),
      bm::OnbCompanionStep::Services::live(view.models().companion(), view.models().notifier(), home),
      bm::SystemAccessModel::Probes::live(home, view.models().workers(), view.models().preferences())};
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new bm::OnboardingFlow(view.models().scan(), {}, std::move(dependencies), step));
  window.resize(960, 660);
  window.show();
  window.activateWindow();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc > 1 && std::string(argv[1]) == "--launch") return launchChild(argc, argv, 3);
  if (argc > 1 && std::string(argv[1]) == "--launch-idle") return launchIdleChild(argc, argv, 3, false);
  if (argc > 1 && std::string(argv[1]) == "--launch-forget") return launchIdleChild(argc, argv, 3, true);
  if (argc > 1 && std::string(argv[1]) == "--launch-cpu")
    return launchCpu(argc > 2 ? argv[2] : "/tmp/bm-bench-shell", argc > 3 ? std::atoi(argv[3]) : 5);

  // --welcome: only the welcome step while its illustration plays, for
  // IDLE_SECONDS (a run to profile).
  if (argc > 1 && std::string(argv[1]) == "--frames") {
    QApplication app(argc, argv);
    setUpApplication();
    for (double ratio : {1.0, 2.0}) {
      heroFrameCost(ratio);  // warm
      const FrameCost gui = heroFrameCost(ratio), pool = heroFrameCostInPool(ratio);
      std::printf("welcome frame at %.0fx: GUI thread %6.3f ms (processor %6.3f ms), pool thread %6.3f ms (%6.3f ms)\n",
                  ratio, gui.wall, gui.cpu, pool.wall, pool.cpu);
    }
    return 0;
  }
  const bool welcomeOnly = argc > 1 && std::string(argv[1]) == "--welcome";
  const int first = welcomeOnly ? 2 : 1;
  const std::string root = argc > first ? argv[first] : "/tmp/bm-bench-shell";
  const double idleSeconds = argc > first + 1 ? std::atof(argv[first + 1]) : 60.0;
  const std::string home = root + "/home";
  std::filesystem::create_directories(root);
  setenv("BM_HOME", home.c_str(), 1);
  makeHome(home);
  bool allMet = true;
  auto verdict = [&allMet](bool met) {
    allMet &= met;
    return met ? "met" : "MISSED";
  };

  std::vector<double> launches;
  for (int round = 0; round < (welcomeOnly ? 0 : 7); ++round) launches.push_back(launchOnce("/proc/self/exe"));
  const double launch = welcomeOnly ? 0 : median(launches) * 1e3;
  if (!welcomeOnly)
    std::printf("launch to first paint  %8.1f ms   (<= 500 ms)   %s   [%.0f ... %.0f ms]\n", launch,
                verdict(launch <= 500), *std::min_element(launches.begin(), launches.end()) * 1e3,
                *std::max_element(launches.begin(), launches.end()) * 1e3);

  BenchApplication app(argc, argv);
  setUpApplication();
  const std::unique_ptr<bm::AppContext> context = bm::AppContext::ofHome(bm::HomePaths::ofProcess());
  bm::BrindlemoorApp brindlemoor{*context, bm::LaunchOptions{}};
  if (!brindlemoor.start()) return 1;
  bm::MainView& view = *brindlemoor.mainWindow().mainView();
  // The start-up work (storage, System Data, growth readings) ends before the
  // quiet is judged.
  const Clock::time_point started = Clock::now();
  do runFor(0.5);
  while (!context->workers().idle() && secondsSince(started) < 300);
  std::printf("start-up work on the workers ended after %.1f s\n", secondsSince(started));

  if (welcomeOnly) {
    bm::BMAuroraBackground window;
    showOnboardingStep(window, view, bm::OnboardingStep::welcome);
    const Quiet quiet = quietOf(context->workers(), idleSeconds);
    std::printf(
        "welcome step playing    %7.2f ms/s (< 30 ms/s)  %s   main thread %.2f ms/s, %d paints, %d ticks, "
        "%ld wake-ups\n",
        quiet.cpu, verdict(quiet.cpu < 30), quiet.mainCpu, quiet.paints, quiet.ticks, quiet.wakeups);
    std::printf("    %s\n", qPrintable(quiet.receivers));
    window.hide();
    QTimer::singleShot(0, &brindlemoor, [&brindlemoor] { brindlemoor.quit(); });
    QApplication::exec();
    return allMet ? 0 : 1;
  }

  bm::BMSidebar& sidebar = *view.sidebar();
  const double sidebarIdle = renderMedian(sidebar);
  bm::WorkCenter& center = view.models().workCenter();
  const bm::Uuid job = center.start(bm::reviewMoveWords::moveJobTitle(480), QString("Large and old files"),
                                    bm::reviewMoveWords::moveJobDetail(120, 480, 3'100'000'000, 12'400'000'000),
                                    bm::BMSection::cleanup, [] {});
  center.update(job, std::nullopt, std::nullopt, bm::WorkCenter::FractionUpdate(0.25));
  QCoreApplication::processEvents();
  const double sidebarJob = renderMedian(sidebar);
  center.remove(job);
  QCoreApplication::processEvents();
  std::printf("sidebar repaint         %7.3f ms   (<= 2 ms)     %s   (with a job card %.3f ms)\n", sidebarIdle,
              verdict(sidebarIdle <= 2 && sidebarJob <= 2), sidebarJob);

  const double shownCpu = runFor(idleSeconds);
  std::printf("idle, window shown      %7.2f ms/s (< 10 ms/s)  %s   %d paints, %d ticks over %.0f s\n", shownCpu,
              verdict(shownCpu < 10), app.paints, app.timers, idleSeconds);
  if (!app.receivers.isEmpty()) std::printf("    %s\n", qPrintable(receiverList()));

  brindlemoor.mainWindow().hide();
  const double hiddenCpu = runFor(idleSeconds / 4);
  std::printf("idle, window hidden     %d ticks       (0)           %s   %d paints, %.2f ms/s over %.0f s\n",
              app.timers, verdict(app.timers == 0), app.paints, hiddenCpu, idleSeconds / 4);
  if (!app.receivers.isEmpty()) std::printf("    %s\n", qPrintable(receiverList()));

  // Every screen on its own, left alone.
  const double screenSeconds = std::max(3.0, idleSeconds / 10);
  auto report = [&](const QString& name, const Quiet& quiet, double cpuTarget, bool paintsAllowed) {
    const bool met = quiet.cpu < cpuTarget && (paintsAllowed || quiet.paints == 0);
    std::printf("  %-22s %7.2f ms/s  main %6.2f ms/s  %4d paints  %4d ticks  %5ld wake-ups  settled %4.1f s  %s\n",
                qPrintable(name), quiet.cpu, quiet.mainCpu, quiet.paints, quiet.ticks, quiet.wakeups, quiet.settled,
                verdict(met));
    if (!quiet.receivers.isEmpty() && (quiet.paints || quiet.ticks))
      std::printf("      %s\n", qPrintable(quiet.receivers));
  };
  std::printf("screens left alone, %.0f s each (< 10 ms/s, no paints; the welcome animation < 30 ms/s):\n",
              screenSeconds);
  brindlemoor.mainWindow().show();
  for (bm::BMSection section : bm::sidebarSections) {
    view.state().setSection(section);
    report("page " + bm::sectionLabel(section).title, quietOf(context->workers(), screenSeconds), 10, false);
  }
  view.state().setSection(bm::BMSection::cleanup);
  view.state().setCleanupShowsCatalog(true);
  report("page All caches", quietOf(context->workers(), screenSeconds), 10, false);
  view.state().setCleanupShowsCatalog(false);
  brindlemoor.mainWindow().hide();
  for (int i = 0; i < bm::kOnboardingStepCount; ++i) {
    const auto step = static_cast<bm::OnboardingStep>(i);
    bm::BMAuroraBackground window;
    showOnboardingStep(window, view, step);
    const bool welcome = step == bm::OnboardingStep::welcome;
    report(QString("onboarding step %1").arg(i + 1), quietOf(context->workers(), welcome ? 15 : screenSeconds),
           welcome ? 30 : 10, welcome);
    if (welcome) {
      // The clock two loops ahead: the illustration's one loop has played,
      // it rests on its still frame and the step is as quiet as any other.
      const double start = bm::BMFrameClock::shared().now();
      QElapsedTimer since;
      since.start();
      bm::BMFrameClock::shared().setTimeSource(
          [start, &since] { return start + 2 * bm::BMHeroLoop::kLoopSeconds + since.elapsed() / 1000.0; });
      auto* hero = window.findChild<bm::BMHeroLoop*>();
      for (int wait = 0; hero && !hero->isResting() && wait < 50; ++wait) runFor(0.1);
      report("onboarding step 1 rested", quietOf(context->workers(), screenSeconds), 10, false);
      bm::BMFrameClock::shared().setTimeSource(nullptr);
    }
    window.hide();
  }

  bm::OnboardingFlowModel flow({&view.models().preferences(), nullptr, [] { return true; }, {}},
                               bm::OnboardingStep::access);
  const bm::HomePaths& viewHome = view.models().scan().homeContext().paths->paths();
  bm::OnbDiskAccessStep step(
      flow, bm::DiskAccessProbe(view.models().workers(), bm::DiskAccessProbe::homeFolderCanBeListed(viewHome.home)),
      bm::SystemAccessModel::Probes::live(viewHome, view.models().workers(), view.models().preferences()));
  step.resize(900, 620);
  step.show();
  const int ticks = 8;
  runFor(ticks * bm::OnbDiskAccessStep::kCheckIntervalMs / 1000.0);
  const double perTick = app.busySeconds * 1e3 / ticks;
  const QString probeReceivers = receiverList();
  step.hide();
  runFor(2.0);  // a check in flight lands
  runFor(4 * bm::OnbDiskAccessStep::kCheckIntervalMs / 1000.0);
  // Qt's pixmap cache ages its entries on a timer of its own until it is
  // empty: not a tick of the step's.
  const int hiddenTicks = app.timers - app.receivers.value(QStringLiteral("QPMCache"));
  std::printf("access probe            %7.3f ms/tick (<= 1 ms) %s   hidden: %d ticks (0) %s\n", perTick,
              verdict(perTick <= 1), hiddenTicks, verdict(hiddenTicks == 0));
  std::printf("    shown: %s\n", qPrintable(probeReceivers));
  if (hiddenTicks) std::printf("    hidden: %s\n", qPrintable(receiverList()));

  QTimer::singleShot(0, &brindlemoor, [&brindlemoor] { brindlemoor.quit(); });
  QApplication::exec();
  return allMet ? 0 : 1;
}
