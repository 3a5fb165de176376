#include "tour/SystemDataSnapshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include "app/AppContext.h"
#include "disk/SnapperRunner.h"
#include "disk/StorageProbe.h"
#include "disk/qt/LocalSnapshotsModel.h"
#include "disk/qt/SystemDataCenter.h"
#include "disk/qt/SystemDataScanSource.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSurfaces.h"
#include "model/StorageBar.h"
#include "platform/FileManager.h"
#include "platform/PreferenceStore.h"
#include "screens/systemdata/SystemDataCard.h"
#include "screens/systemdata/SystemDataSheet.h"
#include "screens/today/TodayCapacity.h"
#include "tour/FixtureDisk.h"
#include "tour/Gallery.h"
#include "tour/ReviewsTour.h"

namespace bm {
namespace {

// The home folder's footprint as a finished home scan would know it: fixed,
// near the fixture home's own, whose allocated size settles a little
// differently from one run to the next.
constexpr uint64_t kHomeFootprintBytes = 2'250'000'000;

SystemDataScanFacts homeScanFacts() {
  SystemDataScanFacts facts;
  facts.storage = fixtureDiskReport();
  facts.knownHomeFootprintBytes = kHomeFootprintBytes;
  facts.hasScanned = true;
  return facts;
}

// GNOME's settings and software centre, installed: the downloaded packages
// and the other accounts lead to them. Stand-ins that are never run.
class GnomeSettings {
 public:
  GnomeSettings() : files_(std::nullopt, {}, folder_.filePath("bin").toStdString()) {
    QDir().mkpath(folder_.filePath("bin"));
    for (const char* name : {"gnome-control-center", "gnome-software"}) {
      QFile program(folder_.filePath(QStringLiteral("bin/") + name));
      if (program.open(QIODevice::WriteOnly)) program.write("#!/bin/sh\nexit 0\n");
      program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
  }
  const FileManager* files() const { return &files_; }

 private:
  QTemporaryDir folder_;
  FileManager files_;
};

// A center that measured `measure` at the tour's moment, its last
// measurement kept in a preference file of its own.
class MeasuredCenter {
 public:
  MeasuredCenter(const AppContext& context, std::function<SystemDataMeasurement()> measure)
      : preferences_(state_.filePath("preferences.json").toStdString()), center_([&] {
          // It measures the tour's disk, not the machine's.
          SystemDataCenter::Environment environment =
              SystemDataCenter::Environment::live(context.paths(), preferences_, context.workers());
          environment.measure = [measure = std::move(measure)](const std::stop_token&) { return measure(); };
          environment.now = tourMoment;
          return environment;
        }()) {
    center_.refreshIfStale(SystemDataCenter::maxAgeSeconds);
    // The event loop runs until the center holds a finished measurement
    // (90 s at most): a refresh may only be scheduled when it returns.
    QElapsedTimer timer;
    timer.start();
    while ((!center_.measurement() || center_.isMeasuring()) && timer.elapsed() < 90'000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(1);
    }
  }
  SystemDataCenter* operator->() { return &center_; }
  SystemDataCenter& operator*() { return center_; }

 private:
  QTemporaryDir state_;
  PreferenceStore preferences_;
  SystemDataCenter center_;
};

// The sheet with every part listed, its "Show" taken: the parts whose
// buttons open the desktop's settings among them.
QWidget* openedSheet(SystemDataScanSource* scan, SystemDataCenter* center, const FileManager* settings) {
  auto* sheet = new SystemDataSheet(scan, {}, center, nullptr, settings);
  sheet->showAll();
  return sheet;
}

// Today's ring and legend of the same disk, for beside the card: the
// storage bar's System is the sheet's total.
QWidget* storageRing(const SystemDataScanSource& scan, SystemDataCenter* center) {
  // The figures the scan model hands Today's ring.
  const SystemDataScanFacts& facts = scan.scanFacts();
  TodayFacts today;
  today.storage = facts.storage;
  StorageBarInputs inputs;
  inputs.storage = &*today.storage;
  inputs.hasScanned = facts.hasScanned;
  inputs.home = facts.knownHomeFootprintBytes.value_or(0);
  inputs.apps = center->applicationsBytes();
  inputs.systemInHome = center->systemInHomeBytes();
  inputs.outside = [center] { return center->outsideHomeBytes(); };
  today.segments = storageBarPieces(inputs);
  auto* capacity = new TodayCapacity;
  capacity->setFacts(today);
  return capacity;
}

// The card, after `beside` on its row when given, over the sheet.
QWidget* cardAndSheet(SystemDataScanSource* scan, SystemDataCenter* center, const FileManager* settings,
                      LocalSnapshotsModel* snapshots = nullptr, QWidget* beside = nullptr) {
  auto* both = new QWidget;
  auto* column = new QVBoxLayout(both);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(24);
  auto* card = new SystemDataCard(scan, {}, center);
  // As tall as the Today row makes it: room for three summary lines.
  card->setFixedSize(300, 140);
  if (beside) {
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    row->addWidget(beside, 0, Qt::AlignTop);
    row->addWidget(card, 0, Qt::AlignTop);
    row->addStretch(1);
    column->addLayout(row);
  } else {
    column->addWidget(card, 0, Qt::AlignLeft);
  }
  column->addWidget(new SystemDataSheet(scan, {}, center, snapshots, settings));
  return both;
}

// The sheet presented in a window, and the snapshots review its button
// opened over it.
QWidget* reviewOverSheet(SystemDataScanSource* scan, SystemDataCenter* center, LocalSnapshotsModel* snapshots,
                         const FileManager* settings) {
  auto* window = new BMAuroraBackground();
  window->setFixedSize(1000, 720);
  auto* host = new BMSheetHost(window);
  auto* sheet = new SystemDataSheet(scan, {}, center, snapshots, settings);
  host->present(sheet, [] {});
  sheet->perform(SystemDataWords::Action::snapshots);
  return window;
}

}  // namespace

QStringList writeSystemDataSnapshots(const QString& directory, const AppContext& context) {
  QDir().mkpath(directory);
  SystemDataScanSource scan;
  scan.setScanFacts(homeScanFacts());

  // A center that never gets to measure.
  SystemDataCenter::Environment waiting;
  waiting.runInBackground = [](std::function<void()>) {};
  waiting.now = tourMoment;
  SystemDataCenter idle(waiting);

  MeasuredCenter measured(context, [&context] { return fixtureSystemData(tourMoment(), context); });
  SystemDataCenter& center = *measured;

  // Before any home scan: the total waits for the home folder's size.
  SystemDataScanSource notMeasured;
  SystemDataScanFacts before;
  before.storage = scan.scanFacts().storage;
  notMeasured.setScanFacts(before);
  // A home scan that stopped at its time limit: its size is a lower bound.
  SystemDataScanSource incomplete;
  SystemDataScanFacts stopped = scan.scanFacts();
  stopped.wasTruncated = true;
  // It read only part of the home: the rest counts as System Data here.
  stopped.knownHomeFootprintBytes = 1'500'000'000;
  incomplete.setScanFacts(stopped);

  // The same home on a file system whose snapshots snapper keeps.
  SystemDataScanSource withSnapshots;
  SystemDataScanFacts snapshotted = scan.scanFacts();
  snapshotted.storage = fixtureSnapshottedDiskReport();
  withSnapshots.setScanFacts(snapshotted);
  // What the snapshots review shows of them.
  WorkCenter workCenter(quietWorkCenter());
  QTemporaryDir noSnapper;
  LocalSnapshotsModel snapshots(std::make_shared<SnapperRunner>(noSnapper.path().toStdString()), workCenter,
                                context.workers().runner());
  snapshots.applyListing(fixtureSnapperListing());

  // The same disk where the swap file Linux uses lies in the home folder
  // (~/swapfile in place of /swapfile): the home scan measured it, System
  // Data counts it as virtual memory, and Home leaves it out.
  MeasuredCenter swapInHome(context, [&context] {
    SystemDataMeasurement measurement = fixtureSystemData(tourMoment(), context);
    measurement.systemInHomeBytes = measurement.locations.at(SystemDataPart::Kind::virtualMemory);
    return measurement;
  });
  SystemDataScanSource homeWithSwap;
  SystemDataScanFacts withSwap = scan.scanFacts();
  withSwap.knownHomeFootprintBytes = kHomeFootprintBytes + swapInHome->systemInHomeBytes();
  homeWithSwap.setScanFacts(withSwap);

  const GnomeSettings gnome;
  const FileManager* settings = gnome.files();
  const std::vector<BMGalleryEntry> entries = {
      {"measuring", 700, [&scan, &idle, settings] { return cardAndSheet(&scan, &idle, settings); }},
      {"home-not-measured", 700,
       [&notMeasured, &center, settings] { return cardAndSheet(&notMeasured, &center, settings); }},
      {"home-incomplete", 700,
       [&incomplete, &center, settings] { return cardAndSheet(&incomplete, &center, settings); }},
      {"card", 300, [&scan, &center] { return new SystemDataCard(&scan, {}, &center); }},
      {"sheet", 700, [&scan, &center, settings] { return openedSheet(&scan, &center, settings); }},
      // Where neither GNOME's nor KDE's settings are installed: the same
      // parts without their buttons.
      {"sheet-without-settings", 700, [&scan, &center] { return openedSheet(&scan, &center, nullptr); }},
      {"home-swap", 700,
       [&homeWithSwap, &swapInHome, settings] {
         return cardAndSheet(&homeWithSwap, &*swapInHome, settings, nullptr, storageRing(homeWithSwap, &*swapInHome));
       }},
      {"snapshots", 700,
       [&withSnapshots, &center, &snapshots, settings] {
         return cardAndSheet(&withSnapshots, &center, settings, &snapshots);
       }},
      {"snapshots-review", 1000,
       [&withSnapshots, &center, &snapshots, settings] {
         return reviewOverSheet(&withSnapshots, &center, &snapshots, settings);
       }},
  };
  return writeGalleryEntries(directory, entries);
}

QStringList writeSystemDataPartsSnapshots(const QString& directory, const AppContext& context) {
  QDir().mkpath(directory);
  SystemDataScanSource scan;
  scan.setScanFacts(homeScanFacts());
  // Two other accounts on this computer hold files too: more parts than the
  // sheet shows at once, the unexplained rest among them.
  MeasuredCenter center(context, [&context] {
    SystemDataMeasurement measurement = fixtureSystemData(tourMoment(), context);
    measurement.otherAccounts = 2;
    return measurement;
  });
  const GnomeSettings gnome;
  return writeGalleryEntries(
      directory,
      {{"six-parts", 700, [&scan, &center, &gnome] { return cardAndSheet(&scan, &*center, gnome.files()); }}});
}

}  // namespace bm
