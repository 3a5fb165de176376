#include "kit/BMHeroLoop.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSemaphore>
#include <QThreadPool>
#include <QWindow>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/IllustrationMotion.h"

namespace bm {

namespace {

const QColor kInk = rgbColor(0x1D1836);
const QColor kMuted = rgbColor(0x1D1836, 0.55);
const QColor kFaint = rgbColor(0x1D1836, 0.08);
const QColor kViolet = rgbColor(0x5B3BD6);
const QColor kBrightViolet = rgbColor(0x6D4AE8);
const QColor kPink = rgbColor(0xDE3F8E);
const QColor kTeal = rgbColor(0x1F9AAE);
const QColor kPeach = rgbColor(0xFFB27A);
const QColor kLavender = rgbColor(0xBEACFF);
const QColor kGround = rgbColor(0xF6F5FB);
constexpr double kLensRadius = 92.796;
constexpr double kMagnification = 1.75;
// The glass's centre in the magnifier's own frame.
const QPointF kLensCentre(200.86, 189.904);

enum class Anchor { leading, centre, trailing };

void text(QPainter& painter, const QString& value, double size, QFont::Weight weight, const QColor& color, QPointF at,
          Anchor anchor, bool monospacedDigits = false) {
  const QFont font = BMType::system(size, weight);
  const QFontMetricsF metrics(font);
  const double width = textLineWidth(value, font, monospacedDigits);
  double x = at.x();
  if (anchor == Anchor::centre) x -= width / 2;
  if (anchor == Anchor::trailing) x -= width;
  // Centred vertically on the point: the line box's middle.
  drawTextLine(painter, QPointF(x, at.y() - textLineHeight(font) / 2), value, font, color, monospacedDigits);
}

void halo(QPainter& painter, const QRectF& rect, double focus) {
  if (focus <= 0.01) return;
  const QPainterPath shape = continuousRoundedRect(rect, 12);
  painter.fillPath(shape, withOpacity(kLavender, 0.16 * focus));
  painter.strokePath(shape, QPen(withOpacity(kViolet, 0.55 * focus), 3));
}

void arc(QPainter& painter, QPointF centre, double radius, double fromDegrees, double toDegrees, const QColor& color,
         double width) {
  // Degrees clockwise on screen from 3 o'clock.
  QPainterPath path;
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  path.arcMoveTo(box, -fromDegrees);
  path.arcTo(box, -fromDegrees, -(toDegrees - fromDegrees));
  painter.strokePath(path, QPen(color, width, Qt::SolidLine, Qt::FlatCap));
}

constexpr QRectF kMockWindow(280, 111, 974, 518);
constexpr QPointF kRingCentre(640, 372);
const double kRingFractions[] = {0.57, 0.15, 0.12, 0.08};
double rowY(int row) {
  return 296 + 46 * row;
}

// The mock window as it stands between the lens's stops: nothing lit.
void paintMockWindow(QPainter& painter) {
  painter.save();
  painter.setClipRect(kMockWindow, Qt::IntersectClip);
  painter.fillRect(kMockWindow, kGround);
  painter.fillPath(continuousRoundedRect(QRectF(294, 125, 190, 490), 16), rgbColor(0xFFFFFF, 0.75));
  // A neutral title bar's buttons at the right, as Linux desktops draw
  // them: minimise, maximise, close.
  const QColor glyph = withOpacity(kMuted, 0.7);
  const QPen stroke(glyph, 1.5, Qt::SolidLine, Qt::RoundCap);
  for (int i = 0; i < 3; ++i) {
    const QRectF button(1190 + 20 * i, 136, 14, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(kMuted, 0.16));
    painter.drawEllipse(button);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    const QRectF mark = button.adjusted(4.5, 4.5, -4.5, -4.5);
    if (i == 0) painter.drawLine(QPointF(mark.left(), mark.center().y()), QPointF(mark.right(), mark.center().y()));
    if (i == 1) painter.drawRect(mark);
    if (i == 2) {
      painter.drawLine(mark.topLeft(), mark.bottomRight());
      painter.drawLine(mark.topRight(), mark.bottomLeft());
    }
  }
  painter.setPen(Qt::NoPen);
  const char* items[] = {QT_TRANSLATE_NOOP("BMHeroLoop", "Today"), QT_TRANSLATE_NOOP("BMHeroLoop", "Cleanup"),
                         QT_TRANSLATE_NOOP("BMHeroLoop", "Space Map"), QT_TRANSLATE_NOOP("BMHeroLoop", "Apps"),
                         QT_TRANSLATE_NOOP("BMHeroLoop", "Activity")};
  for (int i = 0; i < 5; ++i) {
    const double y = 189 + 40 * i;
    if (i == 0) painter.fillPath(continuousRoundedRect(QRectF(302, y - 15, 174, 30), 9), withOpacity(kLavender, 0.45));
    painter.setBrush(i == 0 ? kViolet : withOpacity(kMuted, 0.6));
    painter.drawEllipse(QRectF(314, y - 5, 10, 10));
    text(painter, QCoreApplication::translate("BMHeroLoop", items[i]), 15, i == 0 ? QFont::DemiBold : QFont::Normal,
         kInk, {336, y}, Anchor::leading);
  }

  arc(painter, kRingCentre, 135, 0, 360, kFaint, 30);
  const QColor colors[] = {kBrightViolet, kPink, kTeal, kPeach};
  double start = -90;
  for (int i = 0; i < 4; ++i) {
    const double end = start + kRingFractions[i] * 360;
    arc(painter, kRingCentre, 135, start + 0.6, end - 0.6, colors[i], 30);
    start = end;
  }
  // Small enough that the lens resting on the centre shows both lines whole.
  text(painter, "18.3 GB", 26, QFont::Bold, kInk, {640, 362}, Anchor::centre);
  text(painter, QCoreApplication::translate("BMHeroLoop", "free of 494 GB"), 13, QFont::Normal, kMuted, {640, 390},
       Anchor::centre);

  text(painter, QCoreApplication::translate("BMHeroLoop", "23.2 GB can come back"), 26, QFont::Bold, kInk, {830, 210},
       Anchor::leading);
  text(painter, QCoreApplication::translate("BMHeroLoop", "Caches, build products and used installers"), 14,
       QFont::Normal, kMuted, {830, 242}, Anchor::leading);
  painter.fillPath(continuousRoundedRect(QRectF(818, 268, 412, 192), 14), rgbColor(0xFFFFFF));
  const char* titles[] = {QT_TRANSLATE_NOOP("BMHeroLoop", "Build caches and outputs"),
                          QT_TRANSLATE_NOOP("BMHeroLoop", "App caches"),
                          QT_TRANSLATE_NOOP("BMHeroLoop", "Installers already used"),
                          QT_TRANSLATE_NOOP("BMHeroLoop", "Benchmark disk images")};
  const char* sizes[] = {"12.4 GB", "6.2 GB", "4.6 GB", "188 GB"};
  for (int j = 0; j < 4; ++j) {
    const double y = rowY(j);
    if (j >= 1) painter.fillRect(QRectF(830, y - 23, 388, 1), kFaint);
    if (j == 3) BMSymbols::paint(painter, QRectF(838 - 10, y - 10, 20, 20), "sparkle", 13, QFont::DemiBold, kPink);
    text(painter, QCoreApplication::translate("BMHeroLoop", titles[j]), 15, QFont::Medium, kInk,
         {j == 3 ? 854.0 : 838.0, y}, Anchor::leading);
    text(painter, sizes[j], 15, QFont::DemiBold, kInk, {1218, y}, Anchor::trailing, true);
  }
  painter.fillPath(continuousRoundedRect(QRectF(818, 540, 190, 44), 12), kViolet);
  text(painter, QCoreApplication::translate("BMHeroLoop", "Reclaim 23.2 GB"), 16, QFont::Bold, rgbColor(0xFFFFFF),
       {913, 562}, Anchor::centre);
  painter.restore();
}

// What lights up while the lens rests on `stop`: drawn over the still mock
// window, cheap enough for every frame.
void paintHighlight(QPainter& painter, int stop, double focus) {
  if (stop < 0) return;
  painter.save();
  painter.setClipRect(kMockWindow, Qt::IntersectClip);
  switch (stop) {
    case 0:
      // The home segment of the ring swells.
      arc(painter, kRingCentre, 135, -90 + 0.6, -90 + kRingFractions[0] * 360 - 0.6, kBrightViolet, 30 + 6 * focus);
      break;
    case 1:
      halo(painter, QRectF(826, rowY(0) - 20, 396, 40), focus);
      break;
    case 2:
      halo(painter, QRectF(826, rowY(3) - 20, 396, 40), focus);
      break;
    case 3:
      halo(painter, QRectF(812, 534, 202, 56), focus);
      break;
    case 4:
      halo(painter, QRectF(550, 332, 180, 90), focus);
      break;
  }
  painter.restore();
}

void paintScene(QPainter& painter, int stop, double focus) {
  HeroCanvas::paintDesk(painter);
  paintMockWindow(painter);
  paintHighlight(painter, stop, focus);
}

// The design space fitted to fill `size`, centred (on whole device pixels,
// so the cached pictures are laid down without resampling).
double fitScale(const QSizeF& size) {
  return std::max(size.width() / 1536, size.height() / 1024);
}
QPointF fitOffset(const QSizeF& size, double ratio) {
  const double s = fitScale(size);
  return {std::round((size.width() - 1536 * s) / 2 * ratio) / ratio,
          std::round((size.height() - 1024 * s) / 2 * ratio) / ratio};
}

// The lens's artwork around its centre, with its shadow, in design units:
// the frame and its shadow reach 150 up and left, the handle 230 down and
// right; the tilt (a few degrees) moves the handle's end by less than 30.
constexpr QRectF kLensReach(-180, -180, 440, 440);

// What lights up at a stop, in design units (the halo's stroke included).
QRectF highlightBounds(int stop) {
  switch (stop) {
    case 0:
      return {640 - 135 - 20, 372 - 135 - 20, 2 * 155, 2 * 155};
    case 1:
      return QRectF(826, rowY(0) - 20, 396, 40).adjusted(-3, -3, 3, 3);
    case 2:
      return QRectF(826, rowY(3) - 20, 396, 40).adjusted(-3, -3, 3, 3);
    case 3:
      return QRectF(812, 534, 202, 56).adjusted(-3, -3, 3, 3);
    case 4:
      return QRectF(550, 332, 180, 90).adjusted(-3, -3, 3, 3);
    default:
      return {};
  }
}

// The lens and its shadow, drawn once per scale: the frame's shadow, then
// the magnifier, centred on the image's point -kLensReach.topLeft().
QImage lensPicture(double scale) {
  QImage image(QSize(static_cast<int>(std::ceil(kLensReach.width() * scale)),
                     static_cast<int>(std::ceil(kLensReach.height() * scale))),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  painter.translate(-kLensReach.topLeft());
  QPainterPath frame;
  frame.addEllipse(QPointF(0, 0), kLensRadius + 16, kLensRadius + 16);
  paintShadows(painter, frame, {{QColor::fromRgbF(0.26f, 0.15f, 0.69f, 0.22f), 22, {0, 16}}});
  painter.translate(-kLensCentre);
  HeroCanvas::paintLens(painter);
  return image;
}

// The still picture at `scale` device pixels per design unit.
QImage stillScene(double scale) {
  QImage image(QSize(static_cast<int>(std::ceil(1536 * scale)), static_cast<int>(std::ceil(1024 * scale))),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  paintScene(painter, -1, 0);
  return image;
}

}  // namespace

namespace HeroCanvas {

void paintDesk(QPainter& painter) {
  painter.save();
  QLinearGradient wall(0, 0, 0, 1024);
  wall.setColorAt(0, rgbColor(0xEEEAFB));
  wall.setColorAt(1, rgbColor(0xDCD4F4));
  painter.fillRect(QRectF(0, 0, 1536, 1024), wall);
  QRadialGradient light(QPointF(1200, 80), 700);
  light.setColorAt(0, rgbColor(0xFFFFFF, 0.75));
  light.setColorAt(1, rgbColor(0xFFFFFF, 0));
  painter.fillRect(QRectF(0, 0, 1536, 1024), light);
  // The desk.
  QLinearGradient desk(0, 842, 0, 1024);
  desk.setColorAt(0, rgbColor(0xC9BDF0));
  desk.setColorAt(1, rgbColor(0xB3A4E6));
  painter.fillRect(QRectF(0, 842, 1536, 182), desk);
  painter.fillRect(QRectF(0, 842, 1536, 6), rgbColor(0xFFFFFF, 0.55));
  // The monitor: bezel, neck and foot.
  QPainterPath neck;
  neck.addRect(QRectF(730, 640, 76, 170));
  painter.fillPath(neck, rgbColor(0xA89BD8));
  painter.fillPath(continuousRoundedRect(QRectF(620, 800, 296, 34), 14), rgbColor(0x9D8FD2));
  painter.fillPath(continuousRoundedRect(QRectF(260, 91, 1014, 558), 30), rgbColor(0x2A2350));
  painter.fillPath(continuousRoundedRect(QRectF(266, 97, 1002, 546), 26), rgbColor(0x1D1836));
  // A plant at the left and a mug at the right.
  painter.fillPath(continuousRoundedRect(QRectF(120, 760, 120, 90), 18), rgbColor(0xF28CC0));
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 5; ++i) {
    QPainterPath leaf;
    const double angle = -60 + i * 30;
    painter.save();
    painter.translate(180, 762);
    painter.rotate(angle);
    leaf.moveTo(0, 0);
    leaf.cubicTo(-28, -60, -10, -130, 0, -150);
    leaf.cubicTo(10, -130, 28, -60, 0, 0);
    painter.fillPath(leaf, rgbColor(i % 2 ? 0x1F9AAE : 0x2398AE, 0.9));
    painter.restore();
  }
  painter.fillPath(continuousRoundedRect(QRectF(1320, 770, 84, 80), 16), rgbColor(0xFFFFFF, 0.9));
  painter.strokePath(continuousRoundedRect(QRectF(1394, 788, 34, 38), 14), QPen(rgbColor(0xFFFFFF, 0.9), 10));
  painter.restore();
}

void paintLens(QPainter& painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = kLensCentre;
  // The handle, running down to the right.
  painter.save();
  painter.translate(centre);
  painter.rotate(45);
  QLinearGradient grip(0, -19, 0, 19);
  grip.setColorAt(0, rgbColor(0x6D4AE8));
  grip.setColorAt(1, rgbColor(0x3F2A9E));
  painter.fillPath(continuousRoundedRect(QRectF(118, -19, 150, 38), 19), grip);
  painter.fillPath(continuousRoundedRect(QRectF(104, -14, 26, 28), 6), rgbColor(0xD9CFFF));
  painter.restore();
  // The rim around the glass.
  QPainterPath rim;
  rim.addEllipse(centre, kLensRadius + 16, kLensRadius + 16);
  QPainterPath glass;
  glass.addEllipse(centre, kLensRadius, kLensRadius);
  QLinearGradient metal(centre.x(), centre.y() - 110, centre.x(), centre.y() + 110);
  metal.setColorAt(0, rgbColor(0xFFFFFF));
  metal.setColorAt(1, rgbColor(0xC3B2F7));
  painter.fillPath(rim.subtracted(glass), metal);
  painter.strokePath(rim, QPen(rgbColor(0x3C2A8C, 0.35), 2));
  painter.strokePath(glass, QPen(rgbColor(0x3C2A8C, 0.25), 2));
  painter.restore();
}

void prepare(StillCache& cache, const QSizeF& size, double ratio) {
  const double pixels = fitScale(size) * ratio;
  if (cache.scale == pixels && !cache.scene.isNull()) return;
  cache.scale = pixels;
  cache.scene = stillScene(pixels);
  cache.scene.setDevicePixelRatio(ratio);
  cache.magnified = stillScene(pixels * kMagnification);
  cache.lens = lensPicture(pixels);
  cache.lens.setDevicePixelRatio(ratio);
}

void paint(QPainter& painter, const QSizeF& size, double time, StillCache* cache) {
  const double s = fitScale(size);
  const double ratio = painter.device()->devicePixelRatioF();
  const QPointF offset = fitOffset(size, ratio);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
  const QTransform base = painter.worldTransform();
  painter.translate(offset);
  painter.scale(s, s);

  const LensPose pose = heroLensPose(time);
  const int stop = pose.focus > 0 ? pose.stop : -1;
  // With a cache the still picture is drawn once per size (text layout and
  // curves are the costly part); each frame lays its two copies down and
  // lights the stop.
  if (cache) {
    prepare(*cache, size, ratio);
    // Pixel for pixel: a plain copy of what the frame's region needs.
    painter.save();
    painter.setWorldTransform(QTransform::fromTranslate(offset.x(), offset.y()) * base);
    painter.drawImage(QPointF(0, 0), cache->scene);
    painter.restore();
    paintHighlight(painter, stop, pose.focus);
  } else {
    paintScene(painter, stop, pose.focus);
  }

  QPainterPath lens;
  lens.addEllipse(QPointF(pose.x, pose.y), kLensRadius, kLensRadius);
  painter.save();
  painter.setClipPath(lens, Qt::IntersectClip);
  painter.translate(pose.x, pose.y);
  painter.scale(kMagnification, kMagnification);
  painter.translate(-pose.x, -pose.y);
  if (cache) {
    painter.drawImage(QRectF(0, 0, 1536, 1024), cache->magnified, QRectF(cache->magnified.rect()));
    paintHighlight(painter, stop, pose.focus);
  } else {
    paintScene(painter, stop, pose.focus);
  }
  painter.restore();

  QRadialGradient tint(QPointF(pose.x, pose.y), kLensRadius);
  tint.setColorAt(0.55, withOpacity(kLavender, 0));
  tint.setColorAt(1, withOpacity(kLavender, 0.16));
  painter.fillPath(lens, tint);
  painter.save();
  painter.setClipPath(lens, Qt::IntersectClip);
  painter.setCompositionMode(QPainter::CompositionMode_Plus);
  const double r = kLensRadius;
  QRadialGradient glint(QPointF(pose.x - 0.42 * r, pose.y - 0.46 * r), 0.42 * r);
  glint.setColorAt(0, rgbColor(0xFFFFFF, 0.42));
  glint.setColorAt(1, rgbColor(0xFFFFFF, 0));
  QPainterPath glintShape;
  glintShape.addEllipse(QRectF(pose.x - 0.84 * r, pose.y - 0.70 * r, 0.84 * r, 0.48 * r));
  painter.fillPath(glintShape, glint);
  painter.restore();

  painter.save();
  painter.translate(pose.x, pose.y);
  painter.rotate(pose.tiltDegrees);
  if (cache) {
    painter.drawImage(kLensReach, cache->lens);
  } else {
    QPainterPath frame;
    frame.addEllipse(QPointF(0, 0), kLensRadius + 16, kLensRadius + 16);
    paintShadows(painter, frame, {{QColor::fromRgbF(0.26f, 0.15f, 0.69f, 0.22f), 22, {0, 16}}});
    painter.translate(-kLensCentre);
    paintLens(painter);
  }
  painter.restore();
  painter.restore();
}

QRegion changedArea(const QSizeF& size, double from, double to) {
  const double s = fitScale(size);
  const QPointF offset = fitOffset(size, 1);
  auto shown = [&](const QRectF& design) {
    const QRectF rect(offset + design.topLeft() * s, design.size() * s);
    return QRegion(rect.toAlignedRect().adjusted(-1, -1, 1, 1));
  };
  QRegion area;
  for (double time : {from, to}) {
    const LensPose pose = heroLensPose(time);
    area += shown(kLensReach.translated(pose.x, pose.y));
    if (pose.focus > 0) area += shown(highlightBounds(pose.stop));
  }
  return area & QRect(QPoint(0, 0), size.toSize());
}

}  // namespace HeroCanvas

BMHeroLoop::BMHeroLoop(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Every frame covers the whole view: what lies under it (the card, its
  // shadow, the window's glow) is not drawn again thirty times a second.
  setAttribute(Qt::WA_OpaquePaintEvent);
  ticker_.setInterval(33);  // at most 30 frames a second
  connect(&ticker_, &QTimer::timeout, this, &BMHeroLoop::tick);
}

double BMHeroLoop::restingTime(double from) {
  // The first moment at or after `from` whose phase is the still frame's.
  return kHeroStillTime + kLoopSeconds * std::ceil((from - kHeroStillTime) / kLoopSeconds);
}

// Only what moved is drawn again: where the lens was and is, and the stop
// that lights up. The last tick lands on the resting frame and stops. A
// window that is not on screen gets no paints: the loop waits for the next
// one, which starts it again.
void BMHeroLoop::tick() {
  QWindow* shownIn = window()->windowHandle();
  if (!shownIn || !shownIn->isExposed() || !window()->isActiveWindow()) {
    ticker_.stop();
    return;
  }
  const double before = frameTime_;
  frameTime_ = std::min(BMFrameClock::shared().now(), restAt_);
  if (frameTime_ >= restAt_) {
    resting_ = true;
    ticker_.stop();
  }
  update(HeroCanvas::changedArea(size(), before, frameTime_));
}

bool BMHeroLoop::event(QEvent* event) {
  // The loop pauses while its window is inactive; a paint on activation
  // restarts it (the widget is not repainted by itself when the active and
  // inactive palettes are the same).
  if (event->type() == QEvent::WindowActivate) update();
  return QWidget::event(event);
}

void BMHeroLoop::compose(const QRegion& area, double time) {
  // Qt's raster engine hands every fill taller than a few dozen rows to its
  // thread pool and waits for it, unless the painting thread is one of that
  // pool's: for these small areas the hand-offs cost many times the drawing
  // itself. So the frame is drawn on one of the pool's threads, in one go.
  HeroCanvas::prepare(still_, size(), frame_.devicePixelRatio());
  auto draw = [this, &area, time] {
    QPainter painter(&frame_);
    painter.setClipRegion(area);
    HeroCanvas::paint(painter, size(), time, &still_);
  };
  QSemaphore drawn;
  if (QThreadPool::globalInstance()->tryStart([&] {
        draw();
        drawn.release();
      }))
    drawn.acquire();
  else
    draw();
  shownTime_ = time;
}

void BMHeroLoop::paintEvent(QPaintEvent* event) {
  const BMEnvironment environment = renderContext::of(this);
  bool still = environment.reduceMotion || environment.snapshotMode;
  if (!still && !resting_ && !ticker_.isActive()) {
    // Starting, or going on after a pause, at the clock's phase; the loop
    // plays once in each showing, then rests.
    frameTime_ = BMFrameClock::shared().now();
    if (restAt_ < 0) restAt_ = restingTime(frameTime_ + kLoopSeconds);
    resting_ = frameTime_ >= restAt_;
  }
  still = still || resting_;
  const double time = still ? kHeroStillTime : frameTime_;

  // The frame as it stands is kept, and drawn again only where it changes.
  const double ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  QRegion changed;
  if (frame_.size() != pixels || frame_.devicePixelRatio() != ratio) {
    frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(ratio);
    changed = rect();
  } else if (time != shownTime_) {
    changed = HeroCanvas::changedArea(size(), shownTime_, time);
  }
  if (!changed.isEmpty()) compose(changed, time);
  // A change beyond this paint's area shows on the next one.
  const QRegion later = changed - event->region();
  if (!later.isEmpty()) update(later);

  QPainter painter(this);
  for (const QRect& part : event->region()) {
    // One rectangle at a time: each is a plain copy of the frame's pixels.
    painter.save();
    painter.setClipRect(part);
    painter.drawImage(QRectF(part), frame_, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    painter.restore();
  }

  const bool running = !still && isVisible() && window()->isActiveWindow();
  if (running && !ticker_.isActive()) ticker_.start();
  if (!running && ticker_.isActive()) ticker_.stop();
}

void BMHeroLoop::showEvent(QShowEvent* event) {
  // Each showing plays the loop once more.
  resting_ = false;
  restAt_ = -1;
  QWidget::showEvent(event);
}

void BMHeroLoop::hideEvent(QHideEvent* event) {
  // A hidden loop gets no paints that could stop it: stop it here (showing
  // it again paints, which starts it at the clock's phase).
  ticker_.stop();
  QWidget::hideEvent(event);
}

BMFallView::BMFallView(bool active, int cubeCount, QWidget* parent)
    : QWidget(parent), active_(active), cubeCount_(std::max(0, cubeCount)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  start_ = BMFrameClock::shared().now();
}

void BMFallView::setActive(bool active) {
  if (active && !active_) start_ = BMFrameClock::shared().now();
  active_ = active;
  update();
}

void BMFallView::showEvent(QShowEvent* event) {
  start_ = BMFrameClock::shared().now();
  QWidget::showEvent(event);
}

void BMFallView::paintTrash(QPainter& painter, const QRectF& frame, const BMEnvironment& environment) {
  // The artwork is 100 × 112; fitted to the frame and resting on its bottom.
  const double scale = std::min(frame.width() / 100, frame.height() / 112);
  const double w = 100 * scale, h = 112 * scale;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(frame.center().x() - w / 2, frame.bottom() - h);
  painter.scale(scale, scale);
  QPainterPath body;
  body.moveTo(10, 22);
  body.lineTo(90, 22);
  body.lineTo(83, 104);
  body.quadTo(82.5, 112, 74, 112);
  body.lineTo(26, 112);
  body.quadTo(17.5, 112, 17, 104);
  body.closeSubpath();
  QLinearGradient glass(0, 22, 0, 112);
  glass.setColorAt(0, rgbColor(0xE9E1FF));
  glass.setColorAt(1, rgbColor(0xB9A6F5));
  painter.fillPath(body, glass);
  painter.strokePath(body, QPen(rgbColor(0x5B3BD6, 0.35), 1.2));
  for (double x : {34.0, 50.0, 66.0}) {
    QPainterPath rib;
    rib.moveTo(x, 36);
    rib.lineTo(x + (x - 50) * 0.06, 98);
    painter.strokePath(rib, QPen(rgbColor(0xFFFFFF, 0.7), 3.2, Qt::SolidLine, Qt::RoundCap));
  }
  // The open top: a dark mouth in a rim of the ground's own colour, washed
  // faintly violet, so it is a subtle edge in either scheme (a fixed light
  // rim glares on the dark ground).
  const QPainterPath rim = continuousRoundedRect(QRectF(4, 12, 92, 14), 7);
  painter.fillPath(rim, BMPalette::canvas().in(environment));
  painter.fillPath(rim, BMPalette::accentWashFaint().in(environment));
  painter.fillPath(continuousRoundedRect(QRectF(10, 15, 80, 8), 4), rgbColor(0x3C2A8C, 0.55));
  painter.restore();
}

void BMFallView::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width(), h = height();
  const QPointF centre(0.5 * w, 0.72 * h);
  QRadialGradient glow(centre, 0.55 * w, centre, 4);
  glow.setColorAt(0, withOpacity(BMPalette::accent().in(environment), 0.14));
  glow.setColorAt(0.5, withOpacity(BMPalette::assistant().in(environment), 0.06));
  glow.setColorAt(1, Qt::transparent);
  painter.fillRect(rect(), glow);
  if (active_ && !environment.reduceMotion) {
    // A picture shows the fall one second in, whenever it is taken.
    const double t = environment.snapshotMode ? 1.0 : BMFrameClock::shared().now() - start_;
    bool falling = false;
    for (int i = 0; i < cubeCount_; ++i) {
      if (cubeHasLanded(i, t)) continue;
      falling = true;
      const CubeState cube = fallingCube(i, t, w, h);
      painter.save();
      painter.setOpacity(cube.opacity);
      painter.translate(cube.centerX, cube.centerY);
      painter.rotate(cube.angleDegrees);
      const double s = cube.side;
      const QRectF square(-s / 2, -s / 2, s, s);
      QLinearGradient fill(square.topLeft(), square.bottomRight());
      fill.setColorAt(0, withOpacity(BMPalette::highlight().in(environment), 0.95));
      fill.setColorAt(0.5, withOpacity(BMPalette::lilac().in(environment), 0.85));
      fill.setColorAt(1, withOpacity(BMPalette::rose().in(environment), 0.85));
      const QPainterPath shape = continuousRoundedRect(square, 0.24 * s);
      painter.fillPath(shape, fill);
      painter.strokePath(shape, QPen(withOpacity(BMPalette::accent().in(environment), 0.25), 1));
      painter.restore();
    }
    // Once every cube has landed the view rests and paints no more frames.
    if (falling && !environment.snapshotMode) BMFrameClock::shared().requestFrame(this);
  }
  paintTrash(painter, QRectF((w - 0.78 * w) / 2, 0, 0.78 * w, h), environment);
}

}  // namespace bm
