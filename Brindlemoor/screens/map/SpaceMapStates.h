#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "scan/SpaceMapGraph.h"

class QTimer;

namespace bm {

class BMRollingNumber;
class BMText;
class ScanModel;
class SpaceMapButton;
class SpaceMapLayout;
class SunburstSkeleton;
class SunburstView;

// Before the first scan: the volume ring as a still map (or the turning
// placeholder rings without one) beside a panel that explains the map and
// offers the one button that starts the scan.
class SpaceMapIdle : public QWidget {
  Q_OBJECT

 public:
  SpaceMapIdle(ScanModel& scan, std::shared_ptr<const SpaceMapGraph> graph, std::function<void()> onScan,
               QWidget* parent = nullptr);

  SpaceMapButton* scanButton() const { return button_; }
  BMText* caption() const { return caption_; }
  SunburstView* rings() const { return rings_; }
  SunburstSkeleton* skeleton() const { return skeleton_; }

 private:
  QPointer<ScanModel> scan_;
  SunburstView* rings_ = nullptr;
  SunburstSkeleton* skeleton_ = nullptr;
  BMText* caption_;
  BMText* notice_;
  SpaceMapButton* button_;
};

// While the home folder is read: the placeholder rings with the running
// count in the hole, and a panel with the folder being read, the time used
// against the budget, the biggest items so far and Stop. Redrawn at most at
// the frame clock's rate however often the scan reports.
class SpaceMapLoading : public QWidget {
  Q_OBJECT

 public:
  explicit SpaceMapLoading(ScanModel& scan, QWidget* parent = nullptr);

  static QString timeLine(double elapsed, double budget);
  static double barFraction(double elapsed, double budget);

  SpaceMapButton* stopButton() const { return stop_; }
  BMRollingNumber* count() const { return count_; }

 private:
  void scheduleRefresh();
  void refresh();

  QPointer<ScanModel> scan_;
  SunburstSkeleton* skeleton_;
  QWidget* column_;
  BMRollingNumber* count_;
  BMText* path_;
  QWidget* bar_;
  BMText* time_;
  QWidget* biggest_;
  SpaceMapButton* stop_;
  QTimer* refreshTimer_;
};

// The home folder could not be read and nothing was measured.
QWidget* makeSpaceMapRefused(std::function<void()> onScan, QWidget* parent = nullptr);

}  // namespace bm
