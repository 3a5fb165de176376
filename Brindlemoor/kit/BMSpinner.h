#pragma once

#include <QWidget>

#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// The small busy indicator: a faint track and an accent arc of 0.28 of the
// circle that turns once every 0.9 s from the clock's phase; still under
// reduce motion and in snapshot mode. Fills the frame it is given.
class BMSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit BMSpinner(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {14, 14}; }

  // Draws one frame into `box` at the clock's time; true when it moves.
  static bool paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment, double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A small determinate ring: a faint accent track and an accent arc from 12
// o'clock clockwise over the fraction (never less than 0.04 of the circle),
// inset by 1 point; changes ease out over 0.3 s.
class BMMiniRing : public QWidget {
  Q_OBJECT

 public:
  explicit BMMiniRing(double fraction = 0, QWidget* parent = nullptr);
  void setFraction(double fraction);
  double fraction() const { return target_; }
  QSize sizeHint() const override { return {14, 14}; }

  static void paint(QPainter& painter, const QRectF& box, double fraction, const BMEnvironment& environment);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double target_;
  double shown_;
  double from_ = 0;
  double start_ = -1;
};

// A running job's stop mark, 18 × 18: a mini ring of the fraction (or a
// spinner without one) under a 6 × 6 stop square.
class BMStopGlyph : public QWidget {
  Q_OBJECT

 public:
  explicit BMStopGlyph(std::optional<double> fraction = std::nullopt, QWidget* parent = nullptr);
  void setFraction(std::optional<double> fraction);
  QSize sizeHint() const override { return {18, 18}; }

  // True when the drawing moves (the spinner).
  static bool paint(QPainter& painter, const QRectF& box, std::optional<double> fraction,
                    const BMEnvironment& environment, double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<double> fraction_;
};

}  // namespace bm
