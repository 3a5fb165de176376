#include "kit/BMTransitions.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "kit/BMEnvironment.h"

namespace bm {

namespace {

bool movesIn(const QWidget* widget, bool shown) {
  const BMEnvironment environment = renderContext::of(widget);
  return shown && !environment.reduceMotion && !environment.snapshotMode;
}

// Draws its widget faded and scaled about its centre.
class ScaleFade : public QGraphicsEffect {
 public:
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
  before_ = grab();
  apply();
  scaleFrom_ = scaleFrom;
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
  const double scale = 1 + (scaleFrom_ - 1) * progress;
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);
  painter.drawPixmap(QPointF(0, 0), before_);
  effect->set(progress, scaleFrom_ + (1 - scaleFrom_) * progress);
  BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
