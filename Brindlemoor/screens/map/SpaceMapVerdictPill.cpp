/*
 * Draws a small capsule that names a verdict in a few words, in that verdict's colours. The held
 * verdict picks wording, ink and background through three static functions, which other code can
 * call without a widget. Measuring and painting use the same text and font, so a new verdict has
 * to trigger both.
 */
#include "screens/map/SpaceMapVerdictPill.h"

#include <QPainter>
#include <cmath>

#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/BMVerdictPill.h"

namespace bm {

SpaceMapVerdictPill::SpaceMapVerdictPill(BMVerdict verdict, QWidget* parent) : QWidget(parent), verdict_(verdict) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text(verdict));
}

void SpaceMapVerdictPill::setVerdict(BMVerdict verdict) {
  if (verdict_ == verdict) return;
  verdict_ = verdict;
  setAccessibleName(text(verdict));
  // The words differ in width and the size policy is fixed, so without this the layout would keep
  // the old width.
  updateGeometry();
  update();
}

QString SpaceMapVerdictPill::text(BMVerdict verdict) {
  switch (verdict) {
    case BMVerdict::rebuilds:
      return tr("Comes back");
    case BMVerdict::redownload:
      return tr("Will re-download");
    case BMVerdict::yours:
      return tr("Yours \u2014 look first");
    case BMVerdict::yoursAlready:
      return tr("In the Trash");
    case BMVerdict::protectedItem:
      return tr("Protected");
  }
  return {};
}

BMAdaptiveColor SpaceMapVerdictPill::textColor(BMVerdict verdict) {
  switch (verdict) {
    case BMVerdict::rebuilds:
      return BMPalette::accentInk();
    case BMVerdict::redownload:
      return BMPalette::caution();
    // Verdicts without a case take the shared tint here and the shared wash in fill(), so ink and
    // background fall back together.
    default:
      return BMVerdictColors::tint(verdict);
  }
}

BMAdaptiveColor SpaceMapVerdictPill::fill(BMVerdict verdict) {
  switch (verdict) {
    case BMVerdict::rebuilds:
      return BMPalette::accent().opacity(0.16);
    case BMVerdict::redownload:
      return BMPalette::cautionWash();
    default:
      return BMVerdictColors::wash(verdict);
  }
}

QSize SpaceMapVerdictPill::sizeHint() const {
  // The 18 is the 9 that paintEvent() leaves before the text plus 9 after it. Rounding up keeps a
  // fractional width from being cut: 60.2 gives 79.
  return {static_cast<int>(std::ceil(textLineWidth(text(verdict_), BMType::system(12)) + 18)), 20};
}

void SpaceMapVerdictPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  const QRectF box(rect());
  painter.fillPath(capsule(box), fill(verdict_).in(environment));
  const QFont font = BMType::system(12);
  drawTextLine(painter, QPointF(9, (box.height() - textLineHeight(font)) / 2), text(verdict_), font,
               textColor(verdict_).in(environment));
}

}  // namespace bm
