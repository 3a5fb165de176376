/*
 * Draws the square marker of a part as an outline, a hatch or a filled shape. The static paint
 * does the whole job on a painter handed to it and restores that painter's state, so other
 * painting code can call it directly. The widget's paintEvent just passes its stored part and
 * size.
 */
#include "screens/systemdata/SystemDataSwatch.h"

#include <QPainter>
#include <cmath>

#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "screens/systemdata/SystemDataColors.h"

namespace bm {

SystemDataSwatch::SystemDataSwatch(SystemDataPart part, double size, QWidget* parent)
    : QWidget(parent), part_(std::move(part)), size_(size) {
  const int side = static_cast<int>(std::ceil(size));
  setFixedSize(side, side);
}

QSize SystemDataSwatch::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void SystemDataSwatch::paint(QPainter& painter, const QRectF& box, const SystemDataPart& part,
                             const BMEnvironment& environment) {
  using Kind = SystemDataPart::Kind;
  const double radius = 0.3 * box.width();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Checked first, so the unexplained rest is an outline even when its size is known.
  if (part.kind == Kind::unexplained) {
    strokeInside(painter, box, radius, BMPalette::lineNineTenths(0.40).in(environment), 1);
  } else if (isHatched(part.kind)) {
    painter.setClipPath(continuousRoundedRect(box, radius));
    painter.setOpacity(part.kind == Kind::snapshots ? 0.6 : 1);
    paintHatch(painter, box, BMPalette::hatchStripes().in(environment), BMPalette::hatchGround().in(environment), 2);
  } else if (!part.bytes) {
    // Reached only by kinds that aren't hatched; a measured size of zero still gets the filled
    // square below.
    strokeInside(painter, box, radius, systemDataTint(part.kind)->in(environment), 1.5);
  } else {
    painter.fillPath(continuousRoundedRect(box, radius), systemDataTint(part.kind)->in(environment));
  }
  painter.restore();
}

void SystemDataSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(0, 0, size_, size_), part_, renderContext::of(this));
}

}  // namespace bm
