#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "disk/GrowthRecords.h"
#include "kit/GrowthCardShell.h"
#include "platform/Date.h"
#include "platform/qt/QueuedOnce.h"

namespace bm {

class BMCardTitle;
class BMSparkline;
class BMText;
class GrowthHistory;

// How much more of the disk is in use than about a week ago, with a
// sparkline of the week and the folders that grew most. Follows the
// history's week growth and readings.
class GrewThisWeekCard : public GrowthCardShell {
  Q_OBJECT

 public:
  using Clock = std::function<Date()>;
  explicit GrewThisWeekCard(GrowthHistory& history, Clock now = {}, QWidget* parent = nullptr);

  // "Grew this week", "Shrank since yesterday", "Grew since Tuesday".
  static QString title(const std::optional<WeekGrowth>& week, Date now);
  // "—" without a week, else the signed change.
  static QString figure(const std::optional<WeekGrowth>& week);
  // "Disk use over 7 days, rising".
  static QString sparklineLabel(const WeekGrowth& week);
  static QString contributorLine(const std::optional<WeekGrowth>& week);

 private:
  void scheduleRefresh();
  void refresh();

  GrowthHistory& history_;
  Clock now_;
  BMCardTitle* title_;
  BMText* figure_;
  BMSparkline* sparkline_;
  BMText* contributors_;
  QueuedOnce refreshLater_{this, [this] { refresh(); }};
};

}  // namespace bm
