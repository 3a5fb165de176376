// How fast a findings row paints, and how often the scanning screen repaints
// under a flood of scan events.
//
//   QT_QPA_PLATFORM=offscreen bench_findings [SECONDS]   (default 2)
//
// Each figure printed beside its target:
//   row       one drawing pass of a findings row (tick box, title,          <= 1 ms
//             location, explanation, verdict, size bar, Reveal), 860 px
//             wide (median of 201 passes, over 8 kinds of finding)
//   scanning  the findings page shown while a scan runs whose scanner      <= 60 a second
//             reports as fast as it can (a new count and folder each
//             event): repaints of the scanning screen a second over
//             SECONDS, with the events a second delivered beside it
// Exits 1 when a figure misses its target.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "model/ScanModel.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PreferenceStore.h"
#include "screens/home/FindingDetail.h"
#include "screens/home/FindingRow.h"
#include "screens/home/FindingsView.h"
#include "screens/home/ScanningView.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

constexpr uint64_t MiB = 1024ULL * 1024;

std::vector<bm::Finding> findings(const std::string& home) {
  struct Kind {
    const char* path;
    uint64_t bytes;
    bool isDir, catalogued, userData, actionable;
  };
  const Kind kinds[] = {
      {"/Projects/site/node_modules", 900 * MiB, true, true, false, true},
      {"/Downloads/ubuntu-24.04-desktop-amd64.iso", 5800 * MiB, false, false, true, true},
      {"/.cache/pip", 1200 * MiB, true, true, false, true},
      {"/Videos/Holiday 2023.mov", 2400 * MiB, false, false, true, false},
      {"/old-vm/disk.qcow2", 20000 * MiB, false, false, true, true},
      {"/.local/share/Steam/steamapps/common/A very long game folder name that will not fit", 40000 * MiB, true, false,
       true, true},
      {"/.cargo/registry", 700 * MiB, true, true, false, true},
      {"/Music/Library", 9000 * MiB, true, false, true, false},
  };
  std::vector<bm::Finding> all;
  for (const Kind& kind : kinds) {
    bm::Finding finding;
    finding.url = home + kind.path;
    finding.physicalBytes = finding.logicalBytes = kind.bytes;
    finding.isDir = kind.isDir;
    finding.verdict = kind.catalogued ? bm::CatalogVerdict::catalogued : bm::CatalogVerdict::uncatalogued;
    if (kind.catalogued) finding.catalogTitle = "Developer caches";
    finding.isUserData = kind.userData;
    finding.actionable = kind.actionable;
    all.push_back(finding);
  }
  return all;
}

// Counts the window's repaint passes that paint the scanning screen or one
// of its parts.
class PaintCounter : public QObject {
 public:
  QPointer<QWidget> screen;
  int paints = 0;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!screen) return false;
    if (event->type() == QEvent::UpdateRequest && receiver == screen->window()) painted_ = false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (event->type() == QEvent::Paint && widget && !painted_ && (widget == screen || screen->isAncestorOf(widget))) {
      painted_ = true;
      ++paints;
    }
    return false;
  }

 private:
  bool painted_ = false;
};

void runLoopFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

bool report(const char* name, double value, double target, const char* unit) {
  const bool met = value <= target;
  std::printf("%-9s %10.3f %s   target <= %g %s   %s\n", name, value, unit, target, unit, met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 2.0;
  bool allMet = true;

  char folder[] = "/tmp/bm-bench-findings-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string work = folder;
  const std::string home = work + "/home";
  std::filesystem::create_directories(home);

  bm::PreferenceStore preferences(work + "/preferences.json");
  bm::WorkCenter center;
  bm::WorkerPool workers;
  bm::ReclaimJournal journal(std::nullopt);
  bm::StorageReport storage;
  storage.totalCapacity = 512 * 1024 * MiB;
  storage.available = 64 * 1024 * MiB;
  std::atomic<uint64_t> events{0};

  const auto paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths{home, work + "/Trash"});
  bm::FreedesktopTrash trash(paths->paths().trash);
  bm::ScanModel::Environment env =
      bm::ScanModel::Environment::live(paths, bm::AppServices{journal, center, preferences, workers, trash});
  env.probeStorage = [storage](bool) { return std::optional<bm::StorageReport>(storage); };
  env.outsideHomeBytes = [] { return uint64_t{0}; };
  env.homeFolder = home;
  // A scanner that reports as fast as it can until it is stopped.
  env.scanFolder = [&events](const std::string& root, bm::DistributionMode, double,
                             bm::SpaceScanService::ProgressHandler progress,
                             const std::stop_token& stop) -> bm::SpaceScanResult {
    uint64_t items = 0;
    while (!stop.stop_requested()) {
      bm::ProgressEvent event;
      event.itemsProcessed = ++items;
      event.currentTarget = root + "/Projects/p" + std::to_string(items % 500) + "/src";
      progress(event);
      events.fetch_add(1, std::memory_order_relaxed);
    }
    throw bm::CleaningError::cancelled();
  };
  bm::ScanModel model(
      std::make_shared<bm::VaultService>(bm::VaultService::makeDefault(paths, trash)), journal,
      [storage](bool) { return std::optional<bm::StorageReport>(storage); }, env);
  bm::LastChangedDates dates(workers.runner(), [](const std::string&) { return std::optional<bm::Date>(); });

  {
    const std::vector<bm::Finding> list = findings(home);
    uint64_t reference = 0;
    for (const bm::Finding& finding : list) reference = std::max(reference, finding.physicalBytes);
    std::vector<std::unique_ptr<bm::FindingRow>> rows;
    for (const bm::Finding& finding : list) {
      rows.push_back(std::make_unique<bm::FindingRow>(finding, reference, model, dates));
      rows.back()->resize(860, rows.back()->sizeHint().height());
      rows.back()->show();
    }
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (int pass = 0; pass < 201; ++pass) {
      bm::FindingRow& row = *rows[static_cast<size_t>(pass) % rows.size()];
      QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      const Clock::time_point start = Clock::now();
      row.render(&image);
      times.push_back(secondsSince(start));
    }
    allMet &= report("row", median(times) * 1e3, 1, "ms");
  }

  {
    bm::FindingsView view(
        model, [] {}, [] {});
    view.resize(900, 700);
    view.show();
    model.startScan(bm::DistributionMode::direct, true, 300);
    PaintCounter counter;
    app.installEventFilter(&counter);
    // Settle into the scanning screen first.
    runLoopFor(0.5);
    counter.screen = view.findChild<bm::ScanningView*>();
    if (!counter.screen) {
      std::printf("the scanning screen did not show\n");
      return 1;
    }
    const uint64_t eventsBefore = events.load();
    counter.paints = 0;
    // The loop's own time, not the asked one: a busy loop ends late.
    const Clock::time_point start = Clock::now();
    runLoopFor(seconds);
    const double span = secondsSince(start);
    const double paints = counter.paints / span;
    const double delivered = static_cast<double>(events.load() - eventsBefore) / span;
    model.stopScan();
    std::printf("scanner   %10.0f events a second\n", delivered);
    allMet &= report("scanning", paints, 60, "a second");
    QEventLoop settle;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &settle, [&] {
      if (!model.isScanning()) settle.quit();
    });
    poll.start(20);
    settle.exec();
    app.removeEventFilter(&counter);
  }

  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return allMet ? 0 : 1;
}
