#pragma once

#include <QAbstractButton>
#include <optional>

#include "kit/BMFrameClock.h"

namespace bm {

class BMShadowUnderlay;

// The round Sweep button: a light glossy face with its word, inside a thin
// ring that fills clockwise from 12 o'clock while a run progresses. The whole
// orb shrinks a little while held. The hit area is the circle.
class BMSweepOrb : public QAbstractButton {
  Q_OBJECT

 public:
  BMSweepOrb(const QString& title, double diameter, std::optional<double> progress, QWidget* parent = nullptr);
  void setProgress(std::optional<double> progress);
  std::optional<double> progress() const { return progress_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QPainterPath faceShape() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;
  void changeEvent(QEvent* event) override;

 private:
  void pressedChanged();
  double scale() const { return scale_.value(); }

  double diameter_;
  std::optional<double> progress_;
  BMAnimatedValue arc_;
  BMAnimatedValue scale_{1.0};
  BMShadowUnderlay* shadow_;
};

}  // namespace bm
