/*
 * Animates a widget in or out by redrawing its picture at a changing opacity and vertical offset.
 * The enter and leave methods only set the start time and state flags; draw works out the elapsed
 * time from the frame clock and asks for another frame until the spring's total duration has
 * passed. A negative start_ means that no motion is running. Taking the effect off and running the
 * leaving callback are both queued to the event loop, since either can delete objects that a paint
 * is still using.
 */
#include "kit/BMEntryEffect.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"

namespace bm {
namespace {

// A still picture of a widget that has gone.
class Picture : public QWidget {
 public:
  Picture(QPixmap pixmap, QWidget* parent) : QWidget(parent), pixmap_(std::move(pixmap)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, pixmap_); }

 private:
  QPixmap pixmap_;
};

}  // namespace

BMEntryEffect::BMEntryEffect(double restingOpacity, QObject* parent)
    : QGraphicsEffect(parent), resting_(restingOpacity) {}

void BMEntryEffect::enter(double delaySeconds) {
  // Leaving is final: a widget on its way out can't be made to enter again.
  if (leaving_) return;
  auto* widget = qobject_cast<QWidget*>(parent());
  const BMEnvironment environment = widget ? renderContext::of(widget) : BMEnvironment{};
  // Calls off a removal that is queued but has not run yet: its check of dropping_ then fails and
  // the new entry keeps its effect.
  dropping_ = false;
  if (environment.reduceMotion || environment.snapshotMode) {
    start_ = -1;
    dropWhenAtRest();
  } else {
    // A delay puts start_ in the future, so draw sees a negative elapsed time and entryAt keeps
    // the widget invisible until then.
    start_ = BMFrameClock::shared().now() + std::max(0.0, delaySeconds);
  }
  update();
}

bool BMEntryEffect::stillPicture() const {
  auto* widget = qobject_cast<QWidget*>(parent());
  const BMEnvironment environment = widget ? renderContext::of(widget) : BMEnvironment{};
  return environment.reduceMotion || environment.snapshotMode;
}

void BMEntryEffect::dropWhenAtRest() {
  auto* widget = qobject_cast<QWidget*>(parent());
  // Only a widget that rests at full opacity can do without the effect; with resting_ at 0.5 it
  // has to stay to keep the widget dimmed.
  if (!widget || resting_ < 1 || leaving_ || start_ >= 0 || dropping_) return;
  dropping_ = true;
  // Never from inside a paint: removing the effect deletes it.
  QMetaObject::invokeMethod(
      widget,
      [widget, self = QPointer<BMEntryEffect>(this)] {
        // Checked again when the event runs, because an enter, a leave or another effect on the
        // widget may have come in between.
        if (self && widget->graphicsEffect() == self && self->dropping_ && self->start_ < 0 && !self->leaving_)
          widget->setGraphicsEffect(nullptr);
      },
      Qt::QueuedConnection);
}

void BMEntryEffect::leave(std::function<void()> gone) {
  if (leaving_) return;
  leaving_ = true;
  gone_ = std::move(gone);
  auto* widget = qobject_cast<QWidget*>(parent());
  const BMEnvironment environment = widget ? renderContext::of(widget) : BMEnvironment{};
  // A hidden widget isn't painted, so draw would never reach the end of the motion and the
  // callback would never run.
  if (!widget || !widget->isVisible() || environment.reduceMotion || environment.snapshotMode) {
    start_ = -1;
    finishLeaving();
    return;
  }
  start_ = BMFrameClock::shared().now();
  update();
}

void BMEntryEffect::takeAway(QWidget* widget) {
  QWidget* parent = widget->parentWidget();
  const BMEnvironment environment = renderContext::of(widget);
  if (parent && widget->isVisible() && !widget->size().isEmpty() && !environment.reduceMotion &&
      !environment.snapshotMode) {
    auto* picture = new Picture(widget->grab(), parent);
    picture->setGeometry(widget->geometry());
    // Shown before leave is called, which skips the animation for a widget that is not visible.
    picture->show();
    auto* effect = new BMEntryEffect(1, picture);
    picture->setGraphicsEffect(effect);
    effect->leave([picture] { picture->deleteLater(); });
  }
  widget->hide();
  widget->deleteLater();
}

void BMEntryEffect::finishLeaving() {
  // Emptying gone_ as the event is queued lets the callback run once, though several paints may
  // get here. The event belongs to this effect and is dropped if the effect is deleted first.
  if (!gone_) return;
  // The callback usually deletes the widget: never from inside its paint.
  QMetaObject::invokeMethod(
      this,
      [gone = std::exchange(gone_, nullptr)] {
        if (gone) gone();
      },
      Qt::QueuedConnection);
}

std::pair<double, double> BMEntryEffect::leavingAt(double elapsed, const BMAnimation& animation) {
  if (elapsed <= 0) return {1, 0};
  if (elapsed >= animation.totalDuration()) return {0, 1};
  const double progress = animation.progress(elapsed);
  // Progress 0.25 gives an opacity share of 0.75 and a sink of a quarter of the height. Only the
  // opacity is clamped; progress outside 0 to 1 still moves the picture.
  return {std::clamp(1 - progress, 0.0, 1.0), progress};
}

std::pair<double, double> BMEntryEffect::entryAt(double elapsed, const BMAnimation& animation) {
  if (elapsed < 0) return {0, 1};
  const double progress = animation.progress(elapsed);
  // Progress 0.25 gives an opacity share of 0.25 with three quarters of the height still to rise.
  return {std::clamp(progress, 0.0, 1.0), 1 - progress};
}

void BMEntryEffect::draw(QPainter* painter) {
  double opacity = resting_;
  double rise = 0;
  if (leaving_) {
    const BMAnimation& animation = BMMotion::spring();
    // Without a start time the leaving counts as over, so the widget draws as gone.
    const double elapsed = start_ >= 0 ? BMFrameClock::shared().now() - start_ : animation.totalDuration();
    const auto [share, sink] = leavingAt(elapsed, animation);
    opacity = resting_ * share;
    rise = sink;
    if (elapsed >= animation.totalDuration()) {
      finishLeaving();
    } else if (auto* widget = qobject_cast<QWidget*>(parent())) {
      BMFrameClock::shared().requestFrame(widget);
    }
  } else if (start_ >= 0 && stillPicture()) {
    // It entered before it had a parent that knew the picture is still.
    start_ = -1;
    dropWhenAtRest();
  } else if (start_ >= 0) {
    const BMAnimation& animation = BMMotion::spring();
    const double elapsed = BMFrameClock::shared().now() - start_;
    if (elapsed >= animation.totalDuration()) {
      start_ = -1;
      dropWhenAtRest();
    } else {
      const auto [share, left] = entryAt(elapsed, animation);
      opacity = resting_ * share;
      rise = left;
      if (auto* widget = qobject_cast<QWidget*>(parent())) BMFrameClock::shared().requestFrame(widget);
    }
  }
  // The next frame was already requested above, so returning here during the delay does not stall
  // the animation.
  if (opacity <= 0) return;
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
  painter->save();
  painter->setOpacity(painter->opacity() * opacity);
  painter->drawPixmap(offset + QPointF(0, rise * boundingRect().height()), pixmap);
  painter->restore();
}

}  // namespace bm
