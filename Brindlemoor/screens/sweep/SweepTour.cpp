/*
 * Writes pictures of the Sweep's screens through the gallery writer and returns the names gathered
 * from its calls. The stage bars and cards come first, built from made-up stages and a fixed
 * clock, so they need no model. The pages after them share one live SweepModel and follow its
 * life: drawn idle, then started and drawn sweeping, then drawn with results once a wait on the
 * event loop has brought them. Each page shows the model as it stands at that moment, so the order
 * of these calls must stay.
 */
#include "screens/sweep/SweepTour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QVBoxLayout>

#include "kit/BMGallery.h"
#include "kit/BMStageBar.h"
#include "platform/PreferenceStore.h"
#include "screens/sweep/BMStageCards.h"
#include "screens/sweep/CleanupView.h"
#include "screens/sweep/SweepTileView.h"
#include "sweep/qt/SweepModel.h"

namespace bm {
namespace {

using Phase = BMSweepStages::Phase;

// A fixed present in seconds, so the times shown do not change from run to run; the start times
// below are counted back from it.
constexpr double kTourNow = 1'765'000'000;

BMSweepStages tourStages(Phase quick, Phase full, Phase ai, BMSweepStages::Folders folders = {}) {
  BMSweepStages value;
  value.quick = quick;
  value.full = full;
  value.ai = ai;
  // Two minutes before the fixed present, and 25 seconds before the quick stage's start in
  // `cards`.
  value.startedAt = Date::fromSeconds(kTourNow - 120);
  value.aiFolders = folders;
  return value;
}

// Adding a widget to the layout hands it to the holder. The holder itself has no parent, so the
// caller must take it over.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return holder;
}

// The clock passed in returns the fixed present, so a running quick stage is 95 seconds old
// however late the card is drawn.
BMStageCards* cards(BMSweepStages stages, std::optional<QString> summary, std::optional<double> duration) {
  BMStageCards::Fields fields;
  fields.stages = stages;
  fields.quickSummary = std::move(summary);
  fields.quickDuration = duration;
  fields.quickStarted = Date::fromSeconds(kTourNow - 95);
  return new BMStageCards(fields, nullptr, [] { return Date::fromSeconds(kTourNow); });
}

std::vector<BMGalleryEntry> stageEntries() {
  return {
      {"bar-running", 640,
       [] {
         return column({new BMStageBar(tourStages(Phase::running(0.42), Phase::waiting(), Phase::waiting())),
                        new BMStageBar(tourStages(Phase::done(), Phase::running(0.37), Phase::needsSetup())),
                        new BMStageBar(tourStages(Phase::done(), Phase::running(std::nullopt), Phase::off())),
                        new BMStageBar(tourStages(Phase::done(), Phase::done(), Phase::running(0.25), {3, 12}))},
                       14);
       }},
      {"cards", 760,
       [] {
         return column(
             {cards(tourStages(Phase::running(0.42), Phase::waiting(), Phase::needsSetup()), std::nullopt,
                    std::nullopt),
              cards(tourStages(Phase::done(), Phase::running(0.37), Phase::waiting()),
                    QString("7.8 GB ready to reclaim"), 48),
              cards(tourStages(Phase::done(), Phase::done(), Phase::running(0.25), {3, 12}),
                    QString("7.8 GB went to the Trash"), 48),
              cards(tourStages(Phase::done(), Phase::done(), Phase::off()), QString("7.8 GB ready to reclaim"), 48)},
             16);
       }},
  };
}

// Runs the main thread's events until `done` holds or a minute has passed.
bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    // The condition is tested before the time, so work that finishes right at the deadline still
    // counts.
    if (timer.elapsed() > 60'000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// The view is given a pointer to the model, so `sweep` must outlive the page.
CleanupView* page(SweepModel& sweep) {
  SweepPageInputs inputs;
  inputs.sweep = &sweep;
  auto* view = new CleanupView(inputs);
  view->setMinimumSize(1000, 720);
  return view;
}

// The builders hold `sweep` by reference and may run later than this call, so the entries must be
// used up while the model lives.
std::vector<BMGalleryEntry> resultEntries(SweepModel& sweep) {
  return {
      {"results", 1000, [&] { return page(sweep); }},
      {"tile-review", 1000,
       [&] {
         CleanupView* view = page(sweep);
         view->resize(1000, 720);
         view->show();
         QApplication::processEvents();
         // The first kind in this order that has a tile with a trailing button gets the click. If
         // none has, the page is returned with nothing clicked.
         for (SweepTile::Kind kind :
              {SweepTile::Kind::developer, SweepTile::Kind::appCaches, SweepTile::Kind::redownloads}) {
           auto* tile = static_cast<BMSweepTileView*>(view->tileView(kind));
           if (!tile || !tile->trailingButton()) continue;
           static_cast<QAbstractButton*>(tile->trailingButton())->click();
           break;
         }
         return view;
       }},
  };
}

}  // namespace

QStringList writeSweepTour(const QString& directory) {
  QStringList written;
  written += writeGalleryEntries(QDir(directory).filePath("stages"), stageEntries());

  SweepModel sweep(
      DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; }, SweepModel::Environment::live());
  const QString sweepDirectory = QDir(directory).filePath("sweep");
  // A real Sweep of the home folder (a fixture home in the tour) with the
  // app's own measuring; nothing is reclaimed here.
  written += writeGalleryEntries(sweepDirectory, {{"idle", 1000, [&] { return page(sweep); }}});
  // Started only after the idle page is written, which needs the model untouched.
  sweep.start();
  written += writeGalleryEntries(sweepDirectory, {{"sweeping", 1000, [&] { return page(sweep); }}});
  // Both conditions are needed, since kinds can still be measured after the stage has reached
  // results. On a timeout the pages written so far are returned and the result pages are left out.
  if (!waitFor([&] { return sweep.stage() == SweepStage::results && sweep.stillMeasuringKinds().empty(); }))
    return written;
  written += writeGalleryEntries(sweepDirectory, resultEntries(sweep));
  return written;
}

}  // namespace bm
