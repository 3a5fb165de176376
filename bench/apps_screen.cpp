// The Apps screen's speed targets, offscreen.
//
//   QT_QPA_PLATFORM=offscreen bench_apps_screen [APPS]   (default 200)
//
// Each figure printed beside its target:
//   measuring  APPS generated bundles in a fixture home, each keeping data in     <= 20 s
//              four places of its Library, measured by the model over the real    (200 apps)
//              services (8 at a time), the process held to 2 cores; warm: the
//              second of two runs
//   detail     an app selected while the measuring runs, to its detail landing    <= 500 ms
//              (median of 5 selections)
//   redraw     one full drawing pass of the list column at 400 x 760 with 1,000   <= 5 ms
//              installed and 1,000 left-behind apps, for each filter (median of 41)
//   scroll     one frame of scrolling a list of 2,000 rows by 60 px: the scroll   <= 16.7 ms
//              and the drawing of the list (median and worst of 120 frames)       (60 fps)
// Exits 1 when a figure misses its target.
#include <sched.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchEvents.h"
#include "BenchTiming.h"
#include "apps/qt/UninstallViewModel.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FreedesktopTrash.h"
#include "screens/apps/AppsIconCache.h"
#include "screens/apps/AppsListColumn.h"
#include "screens/apps/AppsListView.h"
#include "support/AppHome.h"
#include "support/LinuxAppHome.h"
#include "vault/ReclaimJournal.h"

namespace {

using bench::Clock;
using bench::median;
using bench::renderMedian;
using bench::secondsSince;

void waitFor(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// The model has scanned, measured and planned.
bool settled(const bm::UninstallViewModel& model) {
  return model.hasScanned() && !model.isScanning() && !model.measuring() && model.leftBehindPlanned() &&
         !model.isPlanningLeftBehind() && !model.isLoadingLeftovers();
}

// A model over made-up records: `installed` apps, each measured at once, and
// `leftBehind` removed apps with one folder each.
bm::UninstallViewModel::Environment madeUp(bm::WorkerPool& workers, int installed, int leftBehind) {
  bm::UninstallViewModel::Environment env;
  env.scanInstalledApps = [installed](std::stop_token) {
    std::vector<bm::InstalledApp> apps;
    for (int i = 0; i < installed; ++i) {
      bm::InstalledApp app;
      app.appId = "com.example.tool" + std::to_string(i);
      app.name = "Example App " + std::to_string(i);
      app.appPath = "/home/u/Applications/" + app.name + ".AppImage";
      app.id = app.appPath;
      app.appSize = 1'000'000ULL * static_cast<uint64_t>(i % 700 + 1);
      app.lastUsedDate = bm::Date::now().addingSeconds(-86400.0 * (i % 400));
      app.spotlightIndexed = true;
      app.isUserOwned = true;
      apps.push_back(app);
    }
    return apps;
  };
  env.measureAppData = [](const std::string& identifier, const std::string& name, std::stop_token) {
    bm::LeftoverScanResult result;
    result.appId = identifier;
    result.appName = name;
    result.totalBytes = 4096ULL * name.size() * 1000;
    return std::optional<bm::LeftoverScanResult>(result);
  };
  env.planLeftBehind = [leftBehind](std::stop_token) {
    bm::LeftBehindPlan plan;
    plan.nonce = "bench";
    for (int i = 0; i < leftBehind; ++i) {
      bm::LeftBehindApp app;
      app.appId = "org.gone.tool" + std::to_string(i);
      app.id = app.appId;
      app.name = "Gone App " + std::to_string(i);
      bm::OrphanLeftoverEntry entry;
      entry.appId = app.appId;
      entry.locationId = "caches";
      entry.locationLabel = "Caches";
      entry.path = "/home/u/.cache/" + app.appId;
      entry.isDirectory = true;
      entry.physicalBytes = 50'000'000ULL * static_cast<uint64_t>(i % 40 + 1);
      entry.itemCount = 10;
      entry.planNonce = plan.nonce;
      app.entries.push_back(entry);
      app.lastChanged = bm::Date::now().addingSeconds(-86400.0 * (i % 90));
      plan.apps.push_back(app);
    }
    return plan;
  };
  env.scanLeftovers = [](const bm::InstalledApp& app, std::stop_token) {
    bm::LeftoverScanResult result;
    result.appId = app.appId;
    result.appName = app.name;
    return result;
  };
  env.isRunning = [](const std::string&) { return false; };
  env.bundleMovable = [](const std::string&) { return true; };
  env.runInBackground = workers.runner();
  env.home = "/home/u";
  return env;
}

// A settled model over made-up records and its list column at 400 x 760.
struct ListOver {
  bm::WorkerPool workers;
  bm::UninstallViewModel model;
  bm::AppsIconCache icons{workers.runner()};
  bm::AppsListColumn column{model, icons};

  ListOver(int installed, int leftBehind) : model(madeUp(workers, installed, leftBehind)) {
    model.scanApps();
    model.planLeftBehind();
    waitFor([this] { return settled(model); });
    column.resize(400, 760);
    column.show();
    QCoreApplication::processEvents();
  }
};

const char* filterName(bm::AppsFilter filter) {
  switch (filter) {
    case bm::AppsFilter::all:
      return "all";
    case bm::AppsFilter::unused:
      return "unused";
    case bm::AppsFilter::leftBehind:
      return "left behind";
    case bm::AppsFilter::bigData:
      return "big data";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  const int appCount = argc > 1 ? std::atoi(argv[1]) : 200;
  bool allMet = true;
  auto verdict = [&allMet](bool met) {
    allMet &= met;
    return met ? "met" : "MISSED";
  };

  {
    ListOver both(1000, 1000);
    for (bm::AppsFilter filter : bm::allAppsFilters) {
      both.model.setFilter(filter);
      QCoreApplication::processEvents();
      const double redraw = renderMedian(both.column, 41);
      std::printf("redraw, %-12s %5zu rows  %7.3f ms  (<= 5 ms)     %s\n", filterName(filter),
                  both.column.list()->rows().size(), redraw, verdict(redraw <= 5));
    }
  }
  {
    ListOver installed(2000, 0);
    bm::AppsListView& list = *installed.column.list();
    QImage image(list.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames;
    for (int frame = 0; frame < 120; ++frame) {
      const Clock::time_point start = Clock::now();
      list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() + 60);
      list.render(&image);
      frames.push_back(secondsSince(start));
    }
    const double frameMedian = median(frames) * 1e3;
    const double worst = *std::max_element(frames.begin(), frames.end()) * 1e3;
    std::printf("scroll, %zu rows          %7.3f ms  (<= 16.7 ms)  %s   worst %.3f ms\n", list.rows().size(),
                frameMedian, verdict(frameMedian <= 16.7), worst);
  }

  // The real services over a fixture home, held to 2 cores.
  cpu_set_t two;
  CPU_ZERO(&two);
  CPU_SET(0, &two);
  CPU_SET(1, &two);
  sched_setaffinity(0, sizeof two, &two);
  bm::test::AppHome fixture;
  bm::test::LinuxAppHome installed(fixture);
  for (int i = 0; i < appCount; ++i) {
    const std::string identifier = "com.bench.App" + std::to_string(i);
    installed.addFlatpak({.id = identifier, .name = "Bench App " + std::to_string(i), .bytes = 200000});
    for (const char* location : {"flatpak_data", "config", "cache", "state"})
      fixture.keep(identifier, location, 64 * 1024);
  }
  bm::FreedesktopTrash trash(fixture.trash(), [] { return std::vector<bm::MountEntry>{}; });
  bm::ReclaimJournal journal(std::nullopt);
  bm::AppsEnvironment apps;
  apps.folders = installed.folders();
  apps.paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths{fixture.home(), fixture.trash()});
  apps.journal = &journal;
  apps.trash = &trash;
  apps.now = [] { return bm::Date::now(); };
  bm::WorkerPool workers;
  auto environment = [&] {
    bm::UninstallViewModel::Environment env =
        bm::UninstallViewModel::Environment::over(apps, bm::AppScanner::Environment{apps.paths, {}, {}, std::nullopt});
    env.runInBackground = workers.runner();
    return env;
  };
  std::vector<double> runs;
  std::vector<double> details;
  for (int run = 0; run < 2; ++run) {
    bm::UninstallViewModel model(environment());
    model.scanApps();
    waitFor([&] { return model.hasScanned() && !model.isScanning(); });
    const Clock::time_point start = Clock::now();
    waitFor([&] { return model.measuring().has_value(); });
    size_t picked = 0;
    while (model.measuring() && run == 1 && details.size() < 5 && picked < model.apps().size()) {
      const Clock::time_point asked = Clock::now();
      model.select(bm::AppsSelection::installed(model.apps()[picked * 37 % model.apps().size()].id));
      waitFor([&] { return !model.isLoadingLeftovers() && model.detailLeftovers().has_value(); });
      if (model.measuring()) details.push_back(secondsSince(asked));
      ++picked;
    }
    waitFor([&] { return !model.measuring(); });
    runs.push_back(secondsSince(start));
    if (model.apps().size() != static_cast<size_t>(appCount))
      std::printf("the scan found %zu apps of %d\n", model.apps().size(), appCount);
  }
  std::printf("measuring %d apps, 2 cores   %7.2f s   (<= 20 s)     %s   (cold %.2f s)\n", appCount, runs[1],
              verdict(runs[1] <= 20), runs[0]);
  if (details.empty()) {
    std::printf("detail while measuring      no selection landed while the measuring ran\n");
  } else {
    const double detail = median(details) * 1e3;
    std::printf("detail while measuring    %7.1f ms  (<= 500 ms)   %s   (%zu selections)\n", detail,
                verdict(detail <= 500), details.size());
  }
  workers.drain(std::chrono::minutes(1));
  return allMet ? 0 : 1;
}
