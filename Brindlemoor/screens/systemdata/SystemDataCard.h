#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>

#include "disk/SystemDataBreakdown.h"

namespace bm {

class BMText;
class SystemDataCenter;
class SystemDataFollower;
class SystemDataScanSource;

// The small summary of System Data on the Today screen: what it comes to, how
// much of it is named and what is left unexplained. Each time it comes on
// screen it asks the center for a measurement no older than ten minutes;
// activating it calls `onOpenStorage`, which presents the System Data sheet.
class SystemDataCard : public QAbstractButton {
  Q_OBJECT

 public:
  // `center` nullptr: nothing measured.
  SystemDataCard(SystemDataScanSource* scan, std::function<void()> onOpenStorage, SystemDataCenter* center,
                 QWidget* parent = nullptr);

  QString headline() const;
  QString summary() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void refresh();
  // The summary with as many names as keep it to three lines at the card's
  // width.
  void fitSummary();

  SystemDataFollower* follower_;
  std::function<void()> onOpenStorage_;
  BMText* headline_;
  BMText* summary_;
  std::optional<SystemDataBreakdown> breakdown_;
  QWidget* focusRing_;
};

}  // namespace bm
