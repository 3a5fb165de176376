#pragma once

#include <QWidget>
#include <functional>

#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"

namespace bm {

// How much of a list is ticked.
enum class BMTicked { none, some, all };

// The kit's drawn tick box, 16 × 16: empty with a border, or accent-filled
// with a tick ("checkmark" wins over "minus" when both are asked). It only
// draws; the row around it owns the action.
class BMCheckbox : public QWidget {
  Q_OBJECT

 public:
  BMCheckbox(bool isOn, bool isEnabled, bool isMixed, QWidget* parent = nullptr);
  void setState(bool isOn, bool isEnabled, bool isMixed);
  bool isOn() const { return isOn_; }
  QSize sizeHint() const override { return {16, 16}; }

  static void paint(QPainter& painter, const QRectF& box, bool isOn, bool isEnabled, bool isMixed,
                    const BMEnvironment& environment);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isOn_, isEnabled_, isMixed_;
};

// A plain button that shows a tick box at its leading edge, vertically
// centred in a frame of a fixed size; the caller owns what pressing it does.
class BMTickButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit BMTickButton(QSize frame, QWidget* parent = nullptr);
  void setTicked(bool on);
  bool ticked() const { return on_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
};

// The one control above a list that ticks or unticks every item: a checkbox
// showing how much is ticked and a title ("Deselect all" once all is
// ticked). Pressing it calls the action with true (tick all) unless all is
// ticked (then false).
class BMSelectAllButton : public BMButton {
  Q_OBJECT

 public:
  BMSelectAllButton(BMTicked state, QString title, double size, bool bordered, std::function<void(bool)> action,
                    QWidget* parent = nullptr);
  void setTickState(BMTicked state);
  BMTicked tickState() const { return state_; }

 private:
  void refresh();

  BMTicked state_;
  QString title_;
  std::function<void(bool)> action_;
};

}  // namespace bm
