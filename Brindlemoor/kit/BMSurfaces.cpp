/*
 * Paints the grounds that content sits on: sheets, cards, the window background and glass. The
 * drawing sits in static functions that take the environment as an argument or read it from a
 * surface, and the widgets call them from paintEvent(), so other painted components can get the
 * same look. What has to appear in front of child widgets goes into a BMOverlay, a child that
 * follows its target through an event filter. Reduce transparency switches several of these
 * surfaces to an opaque form, and that choice is made anew at each paint.
 */
#include "kit/BMSurfaces.h"

#include <QEnterEvent>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "kit/BMBackdrop.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"

namespace bm {

namespace {

// The shape pulled in by half a point on every side, so a 1-point line along
// it stays inside the frame whatever the shape.
QPainterPath insetByHalfAPoint(const QPainterPath& shape, const QRectF& rect) {
  // The scale below divides by the width and height and would reach zero or less for a rectangle
  // this small, so the shape is left as it is.
  if (rect.width() <= 1 || rect.height() <= 1) return shape;
  // QTransform applies the last call first: the centre moves to the origin, the shape is scaled,
  // and the centre moves back. With a width of 100 starting at 0 the scale is 0.99, so the left
  // edge goes from 0 to 0.5 and the right one from 100 to 99.5. The shape must fill `rect` for
  // this to hold.
  QTransform inset;
  inset.translate(rect.center().x(), rect.center().y());
  inset.scale((rect.width() - 1) / rect.width(), (rect.height() - 1) / rect.height());
  inset.translate(-rect.center().x(), -rect.center().y());
  return inset.map(shape);
}

}  // namespace

// The target becomes the parent and so owns the overlay; it must not be null, since its size is
// read here. Mouse events pass through and focus is refused, so the content underneath stays
// usable.
BMOverlay::BMOverlay(QWidget* target, Painter painter) : QWidget(target), painter_(std::move(painter)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(target->rect());
  target->installEventFilter(this);
  raise();
}

bool BMOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent()) {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // A child added later is stacked above its siblings and would hide the overlay, so the overlay
    // goes back to the top then and after layout requests.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest) raise();
  }
  return QWidget::eventFilter(watched, event);
}

void BMOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The environment is looked up at each paint rather than stored. The painter function must not
  // be empty, since calling an empty std::function throws.
  painter_(painter, rect(), renderContext::of(this));
}

namespace BMHairline {

void paint(QPainter& painter, const QRectF& rect, double radius, bool faint, const BMEnvironment& environment) {
  QColor color = (faint ? BMPalette::hairlineFaint() : BMPalette::hairline()).in(environment);
  if (environment.reduceTransparency) color = withOpacity(color, 1.6);
  strokeInside(painter, rect, radius, color, 1);
}

// The radius and the faint flag are copied into the overlay, so later changes to the caller's
// values do not reach it. The target owns the result, and the caller need not delete it.
BMOverlay* apply(QWidget* target, double radius, bool faint) {
  return new BMOverlay(target,
                       [radius, faint](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
                         paint(painter, rect, radius, faint, environment);
                       });
}

}  // namespace BMHairline

BMSheetBackground::BMSheetBackground(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
  setProperty(BMShadowUnderlay::hostProperty, true);
}

namespace {

// The shared body of both public paint() overloads. A null surface is how the second one asks for
// a ground without a backdrop.
void paintSheetGround(QPainter& painter, const QWidget* surface, const QRectF& rect, double radius,
                      const BMEnvironment& environment) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = continuousRoundedRect(rect, radius);
  if (environment.reduceTransparency) {
    painter.fillPath(shape, BMPalette::canvas().in(environment));
  } else {
    // The backdrop is looked up only for a real surface outside snapshot mode. It has to be
    // painted before the fill, and whether it painted anything decides which opacity the fill
    // takes.
    const BMBackdrop* backdrop = surface && !environment.snapshotMode ? BMBackdrop::of(surface) : nullptr;
    const bool blurred = backdrop && backdrop->paint(painter, surface, shape);
    const double opacity = blurred ? BMSheetBackground::kOverBackdrop : BMSheetBackground::kSolid;
    painter.fillPath(shape, appearanceAdaptiveColor(environment.scheme, 0x1E1A3C, opacity, 0xFBFAFF, opacity));
  }
  painter.restore();
}

}  // namespace

void BMSheetBackground::paint(QPainter& painter, const QWidget* surface, const QRectF& rect, double radius) {
  paintSheetGround(painter, surface, rect, radius, renderContext::of(surface));
}

void BMSheetBackground::paint(QPainter& painter, const QRectF& rect, double radius, const BMEnvironment& environment) {
  paintSheetGround(painter, nullptr, rect, radius, environment);
}

void BMSheetBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, this, rect(), radius_);
}

BMPanel::BMPanel(double cornerRadius, std::optional<BMAdaptiveColor> tint, QWidget* parent)
    : QWidget(parent), radius_(cornerRadius), tint_(tint) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  // Both functions read the panel when they are called, not now, so the shadow's shape takes the
  // current size and radius and its colour the current environment.
  new BMShadowUnderlay(
      this, [this] { return continuousRoundedRect(rect(), radius_); },
      [this] {
        const QColor shadow = BMPalette::panelShadow().in(renderContext::of(this));
        return std::vector<BMShadow>{{shadow, 1, {0, 1}}, {shadow, 12, {0, 6}}};
      });
  // A parent paints before its children, so a border drawn in paintEvent() would lie under content
  // that reaches the edge. The overlay brings it to the front.
  new BMOverlay(this, [this](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    paintBorder(painter, rect, radius_, environment);
  });
}

void BMPanel::paintSurface(QPainter& painter, const QRectF& rect, double radius,
                           const std::optional<BMAdaptiveColor>& tint, const BMEnvironment& environment) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = continuousRoundedRect(rect, radius);
  painter.fillPath(shape, BMPalette::panelFill().in(environment));
  // The tint is a second, very thin layer over the finished fill: an opaque tint colour goes on at
  // 0.06, so the panel's own colour still dominates.
  if (tint) painter.fillPath(shape, withOpacity(tint->in(environment), 0.06));
  painter.restore();
}

void BMPanel::paintBorder(QPainter& painter, const QRectF& rect, double radius, const BMEnvironment& environment) {
  strokeInside(painter, rect, radius, BMPalette::panelStroke().in(environment), 1);
}

void BMPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintSurface(painter, rect(), radius_, tint_, renderContext::of(this));
}

BMAuroraBackground::BMAuroraBackground(QWidget* parent) : QWidget(parent) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  setAutoFillBackground(false);
}

void BMAuroraBackground::paint(QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
  painter.save();
  painter.fillRect(rect, BMPalette::canvas().in(environment));
  // The glow radii are fractions of the width, so without a width there is nothing to draw.
  if (!environment.reduceTransparency && rect.width() > 0) {
    struct Glow {
      uint32_t rgb;
      double dark, light, radius, cx, cy;
    };
    const double w = rect.width(), h = rect.height();
    // Positions and radii scale with the window, and the negative heights put the centres above
    // the top edge. At 1000 × 600 the first glow is centred at (250, -60) with a radius of 550 and
    // so reaches down to 490; the second, at (900, -30) with 400, reaches down to 370.
    const Glow glows[] = {{0x7C5CFF, 0.14, 0.10, 0.55 * w, 0.25 * w, -0.10 * h},
                          {0xF25FA6, 0.08, 0.06, 0.40 * w, 0.90 * w, -0.05 * h}};
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Glow& glow : glows) {
      const QPointF centre = rect.topLeft() + QPointF(glow.cx, glow.cy);
      QRadialGradient gradient(centre, glow.radius);
      gradient.setColorAt(0, rgbColor(glow.rgb, environment.isDark() ? glow.dark : glow.light));
      // The colour has faded to nothing exactly where the ellipse ends, so no rim shows.
      gradient.setColorAt(1, rgbColor(glow.rgb, 0));
      painter.setPen(Qt::NoPen);
      painter.setBrush(gradient);
      painter.drawEllipse(centre, glow.radius, glow.radius);
    }
  }
  painter.restore();
}

void BMAuroraBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, rect(), renderContext::of(this));
}

BMGlassSurface::BMGlassSurface(Shape shape, double cornerRadius, std::optional<BMAdaptiveColor> tint, bool interactive,
                               QWidget* parent)
    : QWidget(parent), shape_(shape), radius_(cornerRadius), tint_(tint), interactive_(interactive) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  setAttribute(Qt::WA_Hover, interactive);
  new BMShadowUnderlay(
      this, [this] { return shapePath(); },
      [this] {
        const BMEnvironment environment = renderContext::of(this);
        // The opaque form under reduce transparency is flat: an empty list means no shadow.
        if (environment.reduceTransparency) return std::vector<BMShadow>{};
        const QColor shadow = appearanceAdaptiveColor(environment.scheme, 0x000000, 0.28, 0x3C2A8C, 0.08);
        return std::vector<BMShadow>{{shadow, 14, {0, 4}}};
      });
}

// The corner radius matters for the rounded rectangle only. Painting and the shadow both take
// their outline from here, so they cannot drift apart.
QPainterPath BMGlassSurface::shapePath() const {
  return shape_ == Shape::capsule ? capsule(rect()) : continuousRoundedRect(rect(), radius_);
}

void BMGlassSurface::paint(QPainter& painter, const QPainterPath& shape, const QRectF& rect,
                           const std::optional<BMAdaptiveColor>& tint, bool hovered, const BMEnvironment& environment) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The opaque form ignores the tint and the hover state. It returns early, so it needs a
  // restore() of its own to balance the save() above.
  if (environment.reduceTransparency) {
    painter.fillPath(shape, BMPalette::panelSolid().in(environment));
    QPen pen(withOpacity(BMPalette::hairline().in(environment), 1.6), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(insetByHalfAPoint(shape, rect));
    painter.restore();
    return;
  }
  const bool dark = environment.isDark();
  // Frosted body, a sheen on the upper half, and an edge that is lit at the
  // top and settles into a faint line at the bottom.
  painter.fillPath(shape, rgbColor(0xFFFFFF, dark ? (hovered ? 0.09 : 0.065) : (hovered ? 0.72 : 0.62)));
  // The tint goes over the frosted body but under the sheen and the edge, which therefore keep
  // their white light.
  if (tint) painter.fillPath(shape, withOpacity(tint->in(environment), 0.35));
  QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
  sheen.setColorAt(0, rgbColor(0xFFFFFF, dark ? 0.07 : 0.45));
  // Beyond its last stop a gradient keeps that stop's colour, here fully transparent, so the lower
  // half stays untouched.
  sheen.setColorAt(0.5, rgbColor(0xFFFFFF, 0));
  painter.fillPath(shape, sheen);
  QLinearGradient edge(rect.topLeft(), rect.bottomLeft());
  edge.setColorAt(0, rgbColor(0xFFFFFF, dark ? 0.18 : 0.9));
  // The lower end of the edge is white on dark and a dark tone on light, where a faint white line
  // would hardly show.
  edge.setColorAt(1, dark ? rgbColor(0xFFFFFF, 0.05) : rgbColor(0x1D1836, 0.08));
  QPen pen(QBrush(edge), 1);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so half of its width would fall outside the frame without the
  // inset.
  painter.drawPath(insetByHalfAPoint(shape, rect));
  painter.restore();
}

void BMGlassSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Enter and leave events set hovered_ on every glass surface; the test of interactive_ here is
  // what keeps the others from lighting up.
  paint(painter, shapePath(), rect(), tint_, interactive_ && hovered_, renderContext::of(this));
}

void BMGlassSurface::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void BMGlassSurface::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

BMGlassPanel::BMGlassPanel(double cornerRadius, QWidget* parent) : QWidget(parent), radius_(cornerRadius) {
  setProperty(BMShadowUnderlay::hostProperty, true);
}

void BMGlassPanel::setCornerRadius(double radius) {
  radius_ = radius;
  update();
}

void BMGlassPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  BMEnvironment environment = renderContext::of(this);
  // The shared glass painting would take its opaque branch with this flag set. Clearing it in a
  // local copy keeps the panel on glass and changes the environment for this one call alone.
  environment.reduceTransparency = false;
  BMGlassSurface::paint(painter, continuousRoundedRect(rect(), radius_), rect(), std::nullopt, false, environment);
}

}  // namespace bm
