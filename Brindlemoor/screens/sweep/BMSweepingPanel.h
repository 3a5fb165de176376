#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "platform/Date.h"
#include "sweep/SweepHighlight.h"
#include "sweep/SweepTile.h"

namespace bm {

class BMText;
class SweepModel;
class SweepRing;
class SweepKindRow;
class BMFlowLayout;

// What the Sweep page shows while a Sweep measures: a ring with a running
// count and the elapsed time, the path being read, one row per kind (waiting,
// reading or done with its size), the biggest targets so far, and Stop.
class BMSweepingPanel : public QWidget {
  Q_OBJECT

 public:
  // `now`: the clock the elapsed time is read from.
  explicit BMSweepingPanel(SweepModel& sweep, QWidget* parent = nullptr);
  BMSweepingPanel(SweepModel& sweep, std::function<Date()> now, QWidget* parent = nullptr);

  // "0:07", "75:03": minutes without an hours field.
  static QString elapsedText(double seconds);
  // The ring's centre lines: label, number, detail.
  static std::array<QString, 3> centreTexts(uint64_t itemsSeen, uint64_t measuredBytes, size_t finishedKinds,
                                            double elapsedSeconds);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // At most 30 refreshes a second follow the model's progress.
  static constexpr int kRefreshIntervalMs = 34;
  void scheduleRefresh();
  void refresh();
  void refreshCentre();
  // The chips are made again only when the biggest targets change.
  void refreshChips(const std::vector<SweepHighlight>& highlights);

  QPointer<SweepModel> sweep_;
  std::function<Date()> now_;
  SweepRing* ring_;
  BMText* path_;
  std::array<SweepKindRow*, 6> rows_{};
  QWidget* biggest_;
  BMFlowLayout* chips_;
  QTimer tick_{this};
  QTimer coalesce_{this};
  QElapsedTimer lastRefresh_;
  std::vector<SweepHighlight> chipsShown_;
  bool stale_ = false;
};

}  // namespace bm
