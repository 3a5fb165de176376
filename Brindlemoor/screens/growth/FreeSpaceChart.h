#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "disk/FreeSpaceChartModel.h"
#include "kit/BMText.h"
#include "platform/Date.h"
#include "platform/qt/QueuedOnce.h"

namespace bm {

class GrowthHistory;
class LowDiskNoticeSetting;
class PreferenceStore;
class FreeSpacePlot;

// The card of free space over the last 30 days: the measured line, a recent
// jump as a step of its own, the present pace dashed up to two weeks ahead,
// and the 10 GB line; a waiting state until a day of readings exists. The
// model is rebuilt only when the readings or the forecast change (or now).
class FreeSpaceChart : public QWidget {
  Q_OBJECT

 public:
  using Model = FreeSpaceChartModel;

  FreeSpaceChart(GrowthHistory& history, Date now, PreferenceStore& preferences, QWidget* parent = nullptr);

  // The moment the window ends; the page passes the present when it is built.
  void setNow(Date now);
  const Model& model() const { return model_; }

  // "Full in ~12 days without a reclaim", the days in bold.
  static std::vector<BMTextRun> statusLine(const ForecastStatus& status);
  // "Free space now 48.2 GB; at this pace under 10 GB in about 12 days".
  static QString accessibilitySummary(const Model& model);
  // "today: 48.2 GB → 71.0 GB" (the last figure in the strong accent).
  static std::vector<BMTextRun> todayFigure(const Model& model);
  static QString warningNote(bool notify);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void scheduleRebuild();
  void rebuild();
  void showNote();

  GrowthHistory& history_;
  Date now_;
  LowDiskNoticeSetting* notice_;
  Model model_;
  QueuedOnce rebuildLater_{this, [this] { rebuild(); }};
  BMText* dashedNote_;
  BMText* status_;
  FreeSpacePlot* plot_;
  QWidget* caption_;
  BMText* start_;
  BMText* today_;
  BMText* note_;
};

}  // namespace bm
