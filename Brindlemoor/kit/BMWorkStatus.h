#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "jobs/qt/WorkCenter.h"
#include "kit/BMColor.h"

namespace bm {

class BMButton;
class BMText;
class BMWorkBar;

// The job's detail and, when there is one, its time left, joined with " · ".
QString jobProgressLine(const WorkCenter::Job& job, Date now);
// `line` with each figure joined to the unit after it ("1.2 GB", "3 min") by a
// no-break space, so a narrow card never wraps a figure away from its unit.
QString keepFiguresWithUnits(const QString& line);
// The clock's "now" as a date.
Date frameClockDate();

// The status block of one running job on a screen: spinner and title, the
// work bar, the progress line (refreshed every 5 s), a reassuring note and
// Stop while the job can be stopped.
class BMWorkStatus : public QWidget {
  Q_OBJECT

 public:
  BMWorkStatus(const WorkCenter::Job& job, BMAdaptiveColor tint, QWidget* parent = nullptr);
  void setJob(const WorkCenter::Job& job);
  // What Stop does: the owner's work center stops the job (nothing until set).
  void setStopAction(std::function<void(const Uuid&)> stop);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refreshProgress();

  WorkCenter::Job job_;
  BMText* title_;
  BMWorkBar* bar_;
  BMText* progress_;
  BMButton* stop_;
  QTimer ticker_{this};  // runs while the block is shown
  std::function<void(const Uuid&)> stopAction_;
};

// The sidebar's card of the work center's current job: while it runs, the
// title, the bar, the progress line and Stop; once it ended, how it ended, its
// closing line and Dismiss. Its surface reaches 4 points past its slot on
// both sides; a tap in the slot runs onOpen.
class BMWorkCard : public QWidget {
  Q_OBJECT

 public:
  BMWorkCard(const WorkCenter::Job& job, std::function<void()> onOpen, QWidget* parent = nullptr);
  void setJob(const WorkCenter::Job& job);
  // What Stop and the close button do, through the owner's work center
  // (nothing until set).
  void setStopAction(std::function<void(const Uuid&)> stop);
  void setDismissAction(std::function<void(const Uuid&)> dismiss);
  // The title line: the job's title while it runs, how it ended after.
  static QString cardTitle(const WorkCenter::Job& job);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void rebuild();
  void refreshProgress();

  WorkCenter::Job job_;
  std::function<void()> onOpen_;
  std::function<void(const Uuid&)> stopAction_;
  std::function<void(const Uuid&)> dismissAction_;
  QWidget* content_ = nullptr;
  BMText* progress_ = nullptr;
  BMButton* dismiss_ = nullptr;
  QTimer ticker_{this};  // runs while the job runs and the card is shown
};

}  // namespace bm
