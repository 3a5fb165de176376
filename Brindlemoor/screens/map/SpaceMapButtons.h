#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"

class QPainter;

namespace bm {

class BMShadowUnderlay;

// The space map's two buttons: the primary action of a panel (an accent
// gradient, 38 high, bold label that shrinks to 0.8 before it is cut) and
// the quieter actions beside it (a card, 32 high, hairline border that
// darkens while pressed). Both take the width they are offered.
class SpaceMapButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Style { primary, secondary };

  SpaceMapButton(const QString& title, Style style, QWidget* parent = nullptr);
  Style style() const { return style_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QPainterPath surfacePath() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;
  void changeEvent(QEvent* event) override;

 private:
  double radius() const { return style_ == Style::primary ? 10 : 9; }
  QFont labelFont() const;
  void pressedChanged();

  Style style_;
  BMAnimatedValue scale_{1.0};
  BMShadowUnderlay* shadow_ = nullptr;
};

// The look of the space map's side panels (the inspector, the idle and
// loading panels): 18 points of padding, a rounded rectangle of radius 20
// in the panel fill with a one-point edge inside it.
class SpaceMapPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SpaceMapPanel(QWidget* parent = nullptr);
  static void paint(QPainter& painter, const QRectF& rect, const BMEnvironment& environment);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace bm
