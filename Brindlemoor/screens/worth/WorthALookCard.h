#pragma once

#include <QWidget>

class QBoxLayout;
#include <functional>

#include "worth/qt/WorthALookCards.h"

namespace bm {

class BMCardWorking;
class BMRollingNumber;
class BMText;

// One review's card in the Worth a look area: title, detail and the value
// on the trailing side, or while its review runs a live caption with the
// working indicator over the card. A click on an enabled card runs its
// action.
class WorthALookCard : public QWidget {
  Q_OBJECT

 public:
  enum class Layout { inline_, stacked };

  WorthALookCard(std::function<void()> action, QWidget* parent = nullptr);
  void setState(const WorthALookCardState& state, Layout layout);
  // The narrowest card that shows its stacked texts whole: the title on one
  // line, the detail on two, and the value beside them.
  int stackedFitWidth() const;
  const WorthALookCardState& state() const { return state_; }
  bool isHovering() const { return hovering_; }
  QString trailingText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setHovering(bool hovering);

  std::function<void()> action_;
  WorthALookCardState state_;
  Layout layout_ = Layout::inline_;
  bool hovering_ = false;
  QBoxLayout* texts_;
  BMText* title_;
  BMText* detail_;
  BMText* trailing_;
  // The live caption: changed digits roll with the number spring.
  BMRollingNumber* caption_;
  BMCardWorking* working_;
};

}  // namespace bm
