#pragma once

#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// One frame of the welcome illustration at a time: the desk picture with a
// mock window of the app, and a lens gliding between five points of interest
// that light up in turn (a 17-second loop). All figures in it are fixed
// sample content.
namespace HeroCanvas {
// The picture without its moving parts, kept between frames: as it stands
// and as the lens magnifies it, at `scale` device pixels per design unit.
struct StillCache {
  double scale = 0;
  QImage scene, magnified, lens;
};
// Draws the cache's pictures for a canvas of `size` at `ratio` device pixels
// a point, unless it holds them already. Needs the GUI thread (text); once
// prepared, `paint` with the cache draws no text and may run on any thread.
void prepare(StillCache& cache, const QSizeF& size, double ratio);
void paint(QPainter& painter, const QSizeF& size, double time, StillCache* cache = nullptr);
// What differs between the frames at two times, in the canvas's coordinates.
QRegion changedArea(const QSizeF& size, double from, double to);
// The artwork, drawn by our own code: the backdrop in its 1536 × 1024 design
// space, and the magnifier in its 440 × 440 frame.
void paintDesk(QPainter& painter);
void paintLens(QPainter& painter);
}  // namespace HeroCanvas

// The animated illustration: the clock's time while the window is active (at
// most 30 frames a second), the still frame (time 9.45) under reduce motion
// or in snapshot mode. Each time it is shown the loop plays once, from the
// clock's phase to the next still frame at least one loop later, and rests
// there: a welcome left on screen paints nothing. Hidden from accessibility.
class BMHeroLoop : public QWidget {
  Q_OBJECT

 public:
  explicit BMHeroLoop(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {432, 243}; }
  bool isResting() const { return resting_; }

  static constexpr double kLoopSeconds = 17;
  static double restingTime(double from);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void tick();
  // Draws the frame at `time` into `frame_` within `area`.
  void compose(const QRegion& area, double time);

  QTimer ticker_{this};
  double frameTime_ = 0;  // the time the frame on screen shows
  QImage frame_;          // the picture as shown, in device pixels
  double shownTime_ = 0;  // the time `frame_` shows
  double restAt_ = -1;    // when this showing's loop ends, once started
  bool resting_ = false;
  HeroCanvas::StillCache still_;
};

// The after-reclaim animation: rounded cubes fall one after another into the
// Trash over a soft glow, timed from when the view appeared or was switched
// on; no cubes (and no timeline) when inactive or under reduce motion.
class BMFallView : public QWidget {
  Q_OBJECT

 public:
  BMFallView(bool active, int cubeCount, QWidget* parent = nullptr);
  void setActive(bool active);
  QSize sizeHint() const override { return {300, 480}; }

  static void paintTrash(QPainter& painter, const QRectF& frame, const BMEnvironment& environment);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool active_;
  int cubeCount_;
  double start_ = 0;
};

}  // namespace bm
