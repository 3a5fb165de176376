#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "scan/Finding.h"
#include "scan/Verdicts.h"

class QAbstractButton;
class QMenu;

namespace bm {

class BMButton;
class BMRevealBox;
class BMText;
class BMVerdictPill;
class FindingDetail;
class LastChangedDates;
class ScanModel;

// One finding of the ranked list: tick box, title and location, its one-line
// explanation, verdict, size with a bar against the largest listed finding,
// and Reveal. A click opens its detail pane below the line (one open at a
// time, kept by the model); a secondary click offers Reveal and Select.
// Whether it is ticked, refused or open is the model's.
class FindingRow : public QWidget {
  Q_OBJECT

 public:
  // `reference`: the size of the largest listed finding.
  FindingRow(const Finding& finding, uint64_t reference, ScanModel& scan, LastChangedDates& dates,
             QWidget* parent = nullptr);

  const Finding& finding() const { return finding_; }
  bool isSelected() const;
  bool isDenied() const;
  bool canSelect() const;
  bool isExpanded() const;
  BMVerdict shownVerdict() const;
  QString rowTitle() const;
  QString helpText() const;
  // The share of the size column the bar takes, 0 to 1.
  static double barFraction(uint64_t bytes, uint64_t reference);

  // Parts, for tests.
  QAbstractButton* tickBox() const;
  BMButton* revealButton() const { return reveal_; }
  FindingDetail* detail() const { return detail_; }
  // The context menu's items as they would show now.
  QMenu* makeContextMenu();
  // A click on the line (not on one of its controls).
  void toggleDetail();

 signals:
  // The row's height changed (its detail opened or closed).
  void heightChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  class TickBox;
  class SizeBar;
  void apply();

  Finding finding_;
  uint64_t reference_;
  ScanModel& scan_;
  LastChangedDates& dates_;
  QWidget* line_;
  TickBox* tick_;
  BMVerdictPill* pill_;
  BMText* explanation_;
  BMButton* reveal_;
  FindingDetail* detail_ = nullptr;
  BMRevealBox* pane_;
};

}  // namespace bm
