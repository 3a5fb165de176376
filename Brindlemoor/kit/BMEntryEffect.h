#pragma once

#include <QGraphicsEffect>

#include "kit/BMMotion.h"

namespace bm {

// A cell's entry: it fades in while rising from its own bottom edge, with a
// spring that starts after a delay; at rest it draws the widget at its
// resting opacity. Timed by the frame clock; jumps to rest under reduce
// motion and in still renderings.
class BMEntryEffect : public QGraphicsEffect {
  Q_OBJECT

 public:
  explicit BMEntryEffect(double restingOpacity = 1, QObject* parent = nullptr);

  // Starts the entry now, after `delaySeconds`, unless the widget's
  // environment keeps motion still.
  void enter(double delaySeconds);
  bool isEntering() const { return start_ >= 0; }
  double restingOpacity() const { return resting_; }

  // Opacity share and rise (share of the height still to go) `elapsed`
  // seconds after the delay; before it, hidden and a whole height down.
  static std::pair<double, double> entryAt(double elapsed, const BMAnimation& animation);

 protected:
  void draw(QPainter* painter) override;

 private:
  double resting_;
  double start_ = -1;
};

}  // namespace bm
