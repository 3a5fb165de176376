#pragma once

#include <QGraphicsEffect>
#include <functional>
#include <utility>

#include "kit/BMMotion.h"

namespace bm {

// A cell's entry: it fades in while rising from its own bottom edge, with a
// spring that starts after a delay; at rest it draws the widget at its
// resting opacity. Its leaving is the same move backwards: it fades out
// while sinking to its bottom edge. Timed by the frame clock, asking for
// frames only while it moves; jumps to rest (or gone) under reduce motion,
// in still renderings and while the widget is hidden. At rest at full
// opacity it takes itself off the widget: drawing through an effect costs
// an offscreen picture on every paint.
class BMEntryEffect : public QGraphicsEffect {
  Q_OBJECT

 public:
  explicit BMEntryEffect(double restingOpacity = 1, QObject* parent = nullptr);

  // Starts the entry now, after `delaySeconds`, unless the widget's
  // environment keeps motion still.
  void enter(double delaySeconds);
  // Starts the leaving now; `gone` runs once it has faded away (outside a
  // paint; at once when motion is still or the widget hidden).
  void leave(std::function<void()> gone);
  bool isLeaving() const { return leaving_; }
  // Deletes `widget` now and lets a picture of it leave from where it stood
  // (under the same parent, taking no clicks), when it is shown.
  static void takeAway(QWidget* widget);
  double restingOpacity() const { return resting_; }

  // Opacity share and rise (share of the height still to go) `elapsed`
  // seconds after the delay; before it, hidden and a whole height down.
  static std::pair<double, double> entryAt(double elapsed, const BMAnimation& animation);
  // Opacity share and sink (share of the height gone down) `elapsed`
  // seconds into the leaving.
  static std::pair<double, double> leavingAt(double elapsed, const BMAnimation& animation);

 protected:
  void draw(QPainter* painter) override;

 private:
  double resting_;
  void finishLeaving();
  void dropWhenAtRest();
  // Drawn for a still picture, or with motion reduced: no animation.
  bool stillPicture() const;

  double start_ = -1;
  bool leaving_ = false;
  bool dropping_ = false;
  std::function<void()> gone_;
};

}  // namespace bm
