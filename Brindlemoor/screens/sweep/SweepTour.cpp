#include "screens/sweep/SweepTour.h"

#include <QDir>
#include <QImage>
#include <QVBoxLayout>

#include "kit/BMGallery.h"
#include "kit/BMStageBar.h"
#include "screens/sweep/BMStageCards.h"

namespace bm {
namespace {

using Phase = BMSweepStages::Phase;

constexpr double kTourNow = 1'765'000'000;

BMSweepStages tourStages(Phase quick, Phase full, Phase ai, BMSweepStages::Folders folders = {}) {
  BMSweepStages value;
  value.quick = quick;
  value.full = full;
  value.ai = ai;
  value.startedAt = Date::fromSeconds(kTourNow - 120);
  value.aiFolders = folders;
  return value;
}

QWidget* column(std::initializer_list<QWidget*> widgets, int spacing) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return holder;
}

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

}  // namespace

QStringList writeSweepTour(const QString& directory) {
  QStringList written;
  written += writeGalleryEntries(QDir(directory).filePath("stages"), stageEntries());
  return written;
}

}  // namespace bm
