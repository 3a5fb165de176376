#pragma once

#include <QWidget>
#include <optional>

#include "kit/BMColor.h"
#include "kit/BMFrameClock.h"

namespace bm {

// The kit's progress bar: a capsule track with a tinted fill as wide as the
// fraction (never thinner than the bar), or, when the work cannot say how far
// it is, a stripe crossing the track every 1.6 s in step with the clock (a
// still half-opaque stripe under reduce motion).
class BMWorkBar : public QWidget {
  Q_OBJECT

 public:
  BMWorkBar(std::optional<double> fraction, BMAdaptiveColor tint, double height, QWidget* parent = nullptr);
  void setFraction(std::optional<double> fraction);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // "Working", or "<whole percent> percent".
  static QString accessibilityLabel(std::optional<double> fraction);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<double> fraction_;
  BMAnimatedValue shown_;
  BMAdaptiveColor tint_;
  double height_;
};

}  // namespace bm
