#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "disk/SystemDataBreakdown.h"
#include "disk/qt/SystemDataCenter.h"
#include "disk/qt/SystemDataScanSource.h"
#include "platform/qt/QueuedOnce.h"

namespace bm {

// Follows the center's measurement and the home scan's facts for a view: the
// view hears of changes at most once per turn of the event loop and reads
// the breakdown then.
class SystemDataFollower : public QObject {
  Q_OBJECT

 public:
  SystemDataFollower(SystemDataCenter* center, SystemDataScanSource* scan, std::function<void()> onChange,
                     QObject* parent);

  // Absent until the center holds a measurement (and while the scan has no
  // storage report).
  std::optional<SystemDataBreakdown> breakdown() const;
  SystemDataCenter* center() const { return center_; }
  // Asks the center for a measurement no older than ten minutes (each time
  // the view comes on screen); the center is measuring when this returns
  // unless the one it holds is fresh.
  void askForFreshMeasurement();

 private:
  void schedule();

  QPointer<SystemDataCenter> center_;
  QPointer<SystemDataScanSource> scan_;
  std::function<void()> onChange_;
  QueuedOnce changeLater_{this, [this] {
                            if (onChange_) onChange_();
                          }};
};

}  // namespace bm
