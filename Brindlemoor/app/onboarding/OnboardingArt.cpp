/*
 * Paints the onboarding emblems with a geometry made almost wholly of fractions of the side, so
 * one drawing serves different sizes. Muting only sets a flag and asks for a repaint; the paint
 * code then lowers the opacity and passes the palette colours through one helper that reduces
 * their saturation.
 */
#include "app/onboarding/OnboardingArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSymbols.h"

namespace bm {
namespace {

// Scales the HSL saturation and keeps hue, lightness and alpha: a factor of 0.5 turns a saturation
// of 0.8 into 0.4, and 1.0 leaves it as it was.
QColor desaturated(QColor color, double saturation) {
  const QColor hsl = color.toHsl();
  return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF() * saturation, hsl.lightnessF(), color.alphaF());
}

}  // namespace

OnbEmblem::OnbEmblem(Kind kind, int side, QWidget* parent) : QWidget(parent), kind_(kind) {
  setFixedSize(side, side);
  setAccessibleName({});
}

void OnbEmblem::setMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  update();
}

void OnbEmblem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  const double side = width();
  const double saturation = muted_ ? 0.5 : 1.0;
  // Set on the painter, so it also fades the white symbol, which does not go through tone().
  if (muted_) painter.setOpacity(0.55);
  auto tone = [&](const BMAdaptiveColor& color) { return desaturated(color.in(environment), saturation); };

  if (kind_ == Kind::ask) {
    // A rounded speech bubble with its tail, and a sparkle on it.
    const QRectF bubble(side * 0.06, side * 0.1, side * 0.88, side * 0.68);
    QPainterPath shape = continuousRoundedRect(bubble, side * 0.22);
    // The tail joins the bubble as a second outline of one path, filled once.
    shape.setFillRule(Qt::WindingFill);
    // The tail's upper points lie one pixel inside the bubble, so the outlines overlap instead of
    // just touching. At side 100 the bubble ends at y 78, these points are at 77 and the tip is at
    // 94.
    shape.moveTo(side * 0.28, bubble.bottom() - 1);
    shape.lineTo(side * 0.2, side * 0.94);
    shape.lineTo(side * 0.48, bubble.bottom() - 1);
    shape.closeSubpath();
    QLinearGradient fill(bubble.topLeft(), bubble.bottomRight());
    fill.setColorAt(0, tone(BMPalette::assistant()).lighter(118));
    fill.setColorAt(1, tone(BMPalette::assistant()));
    painter.fillPath(shape, fill);
    BMSymbols::paint(painter, bubble, "sparkles", side * 0.36, QFont::DemiBold, QColor(255, 255, 255, 235));
    return;
  }
  // A lilac disc with a soft rim and a check.
  const QRectF disc(side * 0.08, side * 0.08, side * 0.84, side * 0.84);
  QLinearGradient fill(disc.topLeft(), disc.bottomRight());
  fill.setColorAt(0, tone(BMPalette::lilac()).lighter(112));
  fill.setColorAt(1, tone(BMPalette::accent()));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(disc);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(tone(BMPalette::accent()).lighter(150), side * 0.02));
  // The rim is a second circle inside the disc: at side 100 the disc spans 8 to 92 and the rim 13
  // to 87, with a pen 2 wide.
  painter.drawEllipse(disc.adjusted(side * 0.05, side * 0.05, -side * 0.05, -side * 0.05));
  BMSymbols::paint(painter, disc, "checkmark", side * 0.34, QFont::Bold, QColor(255, 255, 255));
}

}  // namespace bm
