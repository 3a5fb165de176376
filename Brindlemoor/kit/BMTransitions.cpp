/*
 * Animates changes to widgets: a cross-fade from a grabbed picture to the live content, a box that
 * eases its height open and shut, and a plain opacity setter. The two boxes give an animated value
 * a target, and each paint reads it and requests the next frame until it rests. The end of a move
 * is noticed inside a paint, so the cleanup is posted to the event loop and checks the state again
 * when it runs.
 */
#include "kit/BMTransitions.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "kit/BMEnvironment.h"

namespace bm {

namespace {

// `shown` is passed in because a closed BMRevealBox is itself hidden and has to go by its parent's
// visibility.
bool movesIn(const QWidget* widget, bool shown) {
  const BMEnvironment environment = renderContext::of(widget);
  return shown && !environment.reduceMotion && !environment.snapshotMode;
}

// Draws its widget faded and scaled about its centre.
class ScaleFade : public QGraphicsEffect {
 public:
  // Schedules no repaint: during a blend the box calls this from its own paintEvent(), which Qt
  // runs before it paints the child.
  void set(double opacity, double scale) {
    opacity_ = opacity;
    scale_ = scale;
  }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

 private:
  double opacity_ = 1;
  double scale_ = 1;
};

}  // namespace

BMCrossFadeBox::BMCrossFadeBox(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
}

void BMCrossFadeBox::change(const std::function<void()>& apply, const BMAnimation& animation, double scaleFrom) {
  if (!movesIn(this, isVisible()) || size().isEmpty()) {
    apply();
    progress_.setTarget(1, animation, false);
    finish();
    return;
  }
  // Taken before apply(), or the picture would already hold the new look.
  before_ = grab();
  apply();
  scaleFrom_ = scaleFrom;
  // Jumping to 0 first restarts the blend in full, even when an earlier one is still running.
  progress_.setTarget(0, animation, false);
  progress_.setTarget(1, animation, true);
  auto* effect = dynamic_cast<ScaleFade*>(content_->graphicsEffect());
  if (!effect) {
    effect = new ScaleFade;
    content_->setGraphicsEffect(effect);
  }
  effect->set(0, scaleFrom_);
  update();
}

void BMCrossFadeBox::finish() {
  before_ = QPixmap();
  if (content_->graphicsEffect()) content_->setGraphicsEffect(nullptr);
  update();
}

void BMCrossFadeBox::paintEvent(QPaintEvent*) {
  if (before_.isNull()) return;
  auto* effect = dynamic_cast<ScaleFade*>(content_->graphicsEffect());
  if (!progress_.isMoving() || !effect) {
    if (effect) effect->set(1, 1);
    // The effect goes outside the paint.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // A new change() may have started since this was posted; its picture and effect must
          // stay.
          if (!progress_.isMoving()) finish();
        },
        Qt::QueuedConnection);
    return;
  }
  const double progress = std::clamp(progress_.value(), 0.0, 1.0);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(1 - progress);
  const QPointF centre = QRectF(rect()).center();
  // With scaleFrom_ 0.9 at progress 0.25, the old picture is drawn at 0.975 and the new look at
  // 0.925; both pass 0.95 half-way.
  const double scale = 1 + (scaleFrom_ - 1) * progress;
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);
  painter.drawPixmap(QPointF(0, 0), before_);
  effect->set(progress, scaleFrom_ + (1 - scaleFrom_) * progress);
  BMFrameClock::shared().requestFrame(this);
}

BMRevealBox::BMRevealBox(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  hide();
}

void BMRevealBox::setContent(QWidget* content, bool open) {
  if (content_ && content_ != content) {
    // The box owns its content: the earlier widget is deleted once control is back in the event
    // loop.
    content_->removeEventFilter(this);
    content_->hide();
    content_->deleteLater();
  }
  content_ = content;
  if (content_) {
    content_->setParent(this);
    content_->installEventFilter(this);
    content_->setGeometry(0, 0, width(), contentHeight(width()));
    content_->show();
  }
  open_ = open && content_;
  fraction_.setTarget(open_ ? 1 : 0, BMMotion::quick(), false);
  setVisible(open_);
  updateGeometry();
}

void BMRevealBox::setOpen(bool open, const BMAnimation& animation) {
  open = open && content_;
  const QWidget* host = parentWidget();
  const bool animated = movesIn(this, host && host->isVisible());
  // Asking for the current state again does nothing, except that a call that may not animate cuts
  // a running move short and goes straight to its end.
  if (open == open_ && (animated || !fraction_.isMoving())) return;
  open_ = open;
  fraction_.setTarget(open ? 1 : 0, animation, animated);
  if (open || animated) show();
  updateGeometry();
  update();
  // An eased close is settled from paintEvent(); one made at once has to do it here.
  if (!animated && !open) settle();
}

void BMRevealBox::settle() {
  if (open_ || fraction_.isMoving()) return;
  hide();
  if (onClosed_) onClosed_();
}

int BMRevealBox::contentHeight(int width) const {
  if (!content_) return 0;
  const int height =
      content_->hasHeightForWidth() && width > 0 ? content_->heightForWidth(width) : content_->sizeHint().height();
  return std::clamp(height, content_->minimumHeight(), content_->maximumHeight());
}

int BMRevealBox::shownHeight(int width) const {
  const int full = contentHeight(width);
  // Fully open gives the full height; otherwise a share of it, so 120 at fraction 0.25 gives 30.
  if (open_ && !fraction_.isMoving()) return full;
  // A box of no height gets no paint event, so it keeps one point until it
  // has hidden itself (a hidden box takes no room).
  return std::max(1, static_cast<int>(std::lround(full * std::clamp(fraction_.value(), 0.0, 1.0))));
}

QSize BMRevealBox::sizeHint() const {
  const int width = content_ ? content_->sizeHint().width() : 0;
  return {width, shownHeight(this->width() > 0 ? this->width() : width)};
}

QSize BMRevealBox::minimumSizeHint() const {
  // The minimum height equals the hint, so a layout can't squeeze the box below the height it has
  // reached; its width may shrink freely.
  return {0, sizeHint().height()};
}

int BMRevealBox::heightForWidth(int width) const {
  return shownHeight(width);
}

bool BMRevealBox::eventFilter(QObject* watched, QEvent* event) {
  // No layout manages the content, so the box itself refits it when its inner layout changes. The
  // event still goes on to the content.
  if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    content_->setGeometry(0, 0, width(), contentHeight(width()));
    updateGeometry();
  }
  return QWidget::eventFilter(watched, event);
}

void BMRevealBox::resizeEvent(QResizeEvent* event) {
  if (content_) content_->setGeometry(0, 0, width(), contentHeight(width()));
  QWidget::resizeEvent(event);
}

void BMRevealBox::paintEvent(QPaintEvent*) {
  // The fraction changes with time, unknown to the parent's layout; this makes it ask for the
  // height again.
  if (shownHeight(width()) != height()) updateGeometry();
  if (fraction_.isMoving()) {
    BMFrameClock::shared().requestFrame(this);
    return;
  }
  if (!open_)
    QMetaObject::invokeMethod(
        this, [this] { settle(); }, Qt::QueuedConnection);
}

void setWidgetOpacity(QWidget* widget, double opacity) {
  // Only an opacity effect is taken off at full opacity. Below 1, an effect of another kind is
  // replaced, as a widget holds one effect at a time.
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (opacity >= 1) {
    if (effect) widget->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

}  // namespace bm
