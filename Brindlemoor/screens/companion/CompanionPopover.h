#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "disk/GrowthRecords.h"
#include "platform/Date.h"
#include "platform/qt/QueuedOnce.h"

class QVBoxLayout;

namespace bm {

class BMSheetHost;
class CompanionCenter;
class GrowthHistory;

// What the tray companion's popup says about a week: "+2.1 GB · full in ~12
// days".
QString companionWeekLine(const WeekGrowth& week, const struct ForecastStatus& status);
// "of 500 GB".
QString companionCapacityLine(const GrowthSample& sample);

// The ring of used and free space in the popup's header.
class CompanionMiniRing : public QWidget {
  Q_OBJECT
 public:
  explicit CompanionMiniRing(QWidget* parent = nullptr);
  void setSample(const std::optional<GrowthSample>& sample);
  QSize sizeHint() const override { return {64, 64}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<GrowthSample> sample_;
};

// The tray companion's popup: free space, the week, what a Sweep can bring
// back, the last removed app's leftovers, the Trash with "Empty…", and the
// way back to the main window. It keeps no state: it reads the center and
// the growth history and rebuilds its rows when they change.
class CompanionPopover : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> openSettings;
    std::function<void()> quit;
  };
  CompanionPopover(CompanionCenter& center, GrowthHistory& history, std::function<Date()> now, Actions actions,
                   QWidget* parent = nullptr);

  // The popup came on screen.
  void appeared();

  // The confirmation's texts.
  static QString emptyTrashQuestion();
  static QString emptyTrashDetail(std::optional<uint64_t> trashBytes);

  // "Empty…": the kit's sheet over the popup asks first.
  void confirmEmptyTrash();
  BMSheetHost* sheetHost() const { return sheets_; }

 private:
  void rebuild();

  CompanionCenter& center_;
  GrowthHistory& history_;
  std::function<Date()> now_;
  Actions actions_;
  QVBoxLayout* column_ = nullptr;
  BMSheetHost* sheets_ = nullptr;
  QueuedOnce rebuildLater_{this, [this] { rebuild(); }};
};

}  // namespace bm
