// How Worth a look holds its speed targets.
//
//   QT_QPA_PLATFORM=offscreen bench_worth [HOME_DIR]
//
// The model over finders that answer at once with reports of files of a
// generated home (HOME_DIR, default /tmp/bm-bench-worth-home: 5,000 files,
// made once and kept), the real vault and the app's worker pool. Each figure
// is printed beside its target:
//   start / cancel   main-thread time of start() and of cancel() while the
//                    model holds 500 items and 1,000 groups, median of 41  <= 2 ms
//   progress         model changes a second that bring a new walk figure,
//                    while the walk reports as fast as it can for 1.5 s     <= 10 / s
//   protection       the vault's answer for 5,000 paths on the worker
//                    (median of 5)                                           <= 2 s
//   merge            the main-thread turn that lands the answer, with
//                    what the vault refused and with all 5,000 refused      <= 5 ms
//   cards            the three cards' fields over 500 items and 1,000
//                    groups, median of 41                                   <= 1 ms
//   confirmation     widgets the move confirmation makes for 10,000 items
//                    (its list paints rows as they come into view)          < 100
// Exits 1 when a figure misses its target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FileStatus.h"
#include "screens/reviews/ReviewMoveBar.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultService.h"
#include "worth/qt/WorthALookCards.h"
#include "worth/qt/WorthALookModel.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

constexpr int kFiles = 5000;

void makeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

std::string filePath(const std::string& home, int i) {
  return home + "/Documents/d" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".bin";
}

void generate(const std::string& home) {
  const std::string marker = home + "/.generated";
  if (access(marker.c_str(), F_OK) == 0) return;
  std::fprintf(stderr, "generating %s ...\n", home.c_str());
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = filePath(home, i);
    makeDirs(path.substr(0, path.rfind('/')));
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, "x", 1) != 1) std::perror(path.c_str());
    if (fd >= 0) close(fd);
  }
  makeDirs(home + "/.config");
  makeDirs(home + "/.local/share");
  close(open(marker.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
}

bm::LargeOldItem largeOldItem(const std::string& path) {
  bm::LargeOldItem item;
  item.path = path;
  if (std::optional<bm::FileStatus> status = bm::statPath(path)) {
    item.device = status->device;
    item.inode = status->inode;
  }
  item.physicalBytes = 60'000'000;
  return item;
}

bm::DuplicateFile duplicateFile(const std::string& path) {
  bm::DuplicateFile file;
  file.path = path;
  if (std::optional<bm::FileStatus> status = bm::statPath(path)) {
    file.device = status->device;
    file.inode = status->inode;
    file.changedSec = status->changed.seconds;
    file.changedNsec = status->changed.nanoseconds;
  }
  file.physicalBytes = 5'000'000;
  return file;
}

// `items` large-and-old files, then `groups` groups of `copies` files, each
// a different file of the home.
struct Reports {
  bm::LargeOldReport largeOld;
  bm::DuplicateReport duplicates;
};
Reports reports(const std::string& home, int items, int groups, int copies) {
  Reports made;
  int next = 0;
  for (int i = 0; i < items; ++i) made.largeOld.items.push_back(largeOldItem(filePath(home, next++)));
  made.duplicates.scope = {home, home};
  for (int g = 0; g < groups; ++g) {
    bm::DuplicateGroup group;
    group.id = std::to_string(g);
    group.size = 5'000'000;
    for (int c = 0; c < copies; ++c) group.files.push_back(duplicateFile(filePath(home, next++ % kFiles)));
    group.suggestedKeep = group.files.front().path;
    made.duplicates.groups.push_back(group);
  }
  return made;
}

// What the fake walk does: answer at once, report progress as fast as it
// can for a while, or wait until it is stopped.
enum class Walk { quick, stream, block };

struct Finders {
  std::mutex mutex;
  Reports current;
  std::atomic<Walk> walk{Walk::quick};
  std::atomic<bool> refuseAll{false};
  std::vector<double> protectionSeconds;

  bm::WorthALookFinders make(std::shared_ptr<const bm::PathPolicy> paths) {
    bm::WorthALookFinders finders;
    finders.walkHome = [this](const std::string& root, const std::stop_token& stop,
                              const bm::ReviewProgressHandler& progress) {
      if (walk == Walk::stream) {
        const Clock::time_point start = Clock::now();
        bm::ReviewProgress report;
        while (secondsSince(start) < 1.5 && !stop.stop_requested()) {
          ++report.itemsSeen;
          report.currentPath = "/x/" + std::to_string(report.itemsSeen);
          progress(report);
        }
      }
      while (walk == Walk::block && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      bm::throwIfStopped(stop);
      return bm::ReviewHomeWalk{root, {}, bm::Date::now()};
    };
    finders.findLargeOld = [this](const bm::ReviewHomeWalk&, const std::stop_token&) {
      std::lock_guard lock(mutex);
      return current.largeOld;
    };
    finders.findHomeDuplicates = [this](const bm::ReviewHomeWalk&, const std::stop_token&,
                                        const bm::ReviewProgressHandler&) {
      std::lock_guard lock(mutex);
      return current.duplicates;
    };
    finders.findFolderDuplicates = [](const std::string&, const std::string&, const std::stop_token&,
                                      const bm::ReviewProgressHandler&) { return bm::DuplicateReport{}; };
    auto vault = std::make_shared<const bm::VaultPolicy>(bm::VaultPolicy::defaultPolicy(std::move(paths)));
    finders.protectionReasons = [this, vault](const std::vector<std::string>& paths, const std::string& home) {
      const Clock::time_point start = Clock::now();
      std::map<std::string, bm::Refusal> refused = vault->refusals(paths, home);
      if (refuseAll)
        for (const std::string& path : paths) refused.emplace(path, bm::Refusal(bm::ProtectionReason::personalPlace));
      std::lock_guard lock(mutex);
      protectionSeconds.push_back(secondsSince(start));
      return refused;
    };
    return finders;
  }
};

// Runs the main thread's events until `done`; the longest single turn in
// which `watched` flipped to true, in ms.
double turnsUntil(const std::function<bool()>& done, const std::function<bool()>& watched = {}) {
  double landing = 0;
  while (!done()) {
    const bool before = watched && watched();
    const Clock::time_point start = Clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = secondsSince(start) * 1e3;
    if (watched && !before && watched()) landing = ms;
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return landing;
}

bool report(const char* name, double value, double target, const char* unit, const char* detail = "") {
  const bool met = value <= target;
  std::printf("%-14s %9.4f %-4s (target %g) %s  %s\n", name, value, unit, target, met ? "met" : "MISSED", detail);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string home = argc > 1 ? argv[1] : "/tmp/bm-bench-worth-home";
  makeDirs(home);
  generate(home);
  setenv("BM_HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  bool allMet = true;

  Finders finders;
  bm::WorkCenter center;
  bm::ReclaimJournal journal(std::nullopt);
  bm::WorkerPool workers;
  bm::WorthALookModel::Environment env;
  const auto paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths{home, home + "/.local/share/Trash"});
  env.finders = finders.make(paths);
  env.workCenter = &center;
  env.journal = &journal;
  env.workers = &workers;
  env.paths = paths;
  env.home = home;
  bm::WorthALookModel model(std::move(env));
  const auto settled = [&] { return !model.isRunning() && model.protectionChecked(); };

  // Protection of 5,000 paths: 1,000 items and 1,000 groups of 4.
  finders.current = reports(home, 1000, 1000, 4);
  std::vector<double> merges;
  for (int round = 0; round < 5; ++round) {
    model.start();
    merges.push_back(turnsUntil(settled, [&] { return model.protectionChecked(); }));
  }
  const double protection = median(finders.protectionSeconds);
  allMet &= report("protection", protection, 2, "s", "(5,000 paths, median of 5)");
  allMet &= report("merge", median(merges), 5, "ms", "(what the vault refused, median of 5)");
  finders.refuseAll = true;
  merges.clear();
  for (int round = 0; round < 5; ++round) {
    model.start();
    merges.push_back(turnsUntil(settled, [&] { return model.protectionChecked(); }));
  }
  allMet &= report("merge", median(merges), 5, "ms", "(all 5,000 refused, median of 5)");
  finders.refuseAll = false;

  // The cards over 500 items and 1,000 groups.
  finders.current = reports(home, 500, 1000, 3);
  model.start();
  turnsUntil(settled);
  std::vector<double> cards;
  for (int round = 0; round < 41; ++round) {
    const Clock::time_point start = Clock::now();
    const std::vector<bm::WorthALookCardState> made = bm::worthALookCards(model);
    cards.push_back(secondsSince(start));
    if (made.size() != 3) std::printf("cards: %zu made\n", made.size());
  }
  allMet &= report("cards", median(cards) * 1e3, 1, "ms", "(500 items, 1,000 groups, median of 41)");

  // start() and cancel() on the main thread, the reports still held.
  finders.walk = Walk::block;
  std::vector<double> starts, cancels;
  for (int round = 0; round < 41; ++round) {
    Clock::time_point start = Clock::now();
    model.start();
    starts.push_back(secondsSince(start));
    start = Clock::now();
    model.cancel();
    cancels.push_back(secondsSince(start));
    turnsUntil([&] { return !model.isRunning() && workers.idle(); });
  }
  allMet &= report("start", median(starts) * 1e3, 2, "ms", "(median of 41)");
  allMet &= report("cancel", median(cancels) * 1e3, 2, "ms", "(median of 41)");

  // Progress while the walk reports as fast as it can: the model's changes
  // that carry a new walk figure.
  finders.walk = Walk::stream;
  int updates = 0;
  std::optional<bm::ReviewProgress> seen;
  auto counting = QObject::connect(&model, &bm::WorthALookModel::changed, [&] {
    if (model.walkProgress() && model.walkProgress() != seen) ++updates;
    seen = model.walkProgress();
  });
  const Clock::time_point streamStart = Clock::now();
  model.start();
  turnsUntil([&] { return !model.isRunning(); });
  const double streamed = secondsSince(streamStart);
  QObject::disconnect(counting);
  char detail[96];
  std::snprintf(detail, sizeof detail, "(%d walk updates in %.2f s)", updates, streamed);
  allMet &= report("progress", updates / streamed, 10, "/ s", detail);
  finders.walk = Walk::quick;

  // The confirmation with 10,000 items.
  {
    std::vector<bm::VaultPlanItem> items(10000);
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].requestedPath = items[i].resolvedPath =
          filePath(home, static_cast<int>(i % kFiles)) + "." + std::to_string(i);
      items[i].physicalBytes = items[i].displayedBytes = 1'000'000;
    }
    QWidget host;
    auto* list = new bm::ReviewConfirmList(home, &host);
    list->setItems(items);
    host.resize(600, 400);
    host.show();
    QCoreApplication::processEvents();
    const auto widgets = static_cast<double>(host.findChildren<QWidget*>().size());
    const bool met = widgets < 100;
    std::printf("%-14s %9.0f      (target < 100) %s  (10,000 items)\n", "confirmation", widgets,
                met ? "met" : "MISSED");
    allMet &= met;
  }
  return allMet ? 0 : 1;
}
