/*
 * Measures and paints a verdict as a capsule holding a marker and a title. Each verdict first
 * falls into a colour family, and the three colour functions choose by that family, so marker,
 * text and fill stay matched. sizeHint and paintEvent share the same paddings, marker width, font
 * and title; a change made in only one of them leaves the text off its place or cut. Colours are
 * resolved against the widget's environment at each paint.
 */
#include "kit/BMVerdictPill.h"

#include <QPainter>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

namespace {

enum class Family { green, amber, slate };

Family familyOf(BMVerdict verdict) {
  switch (verdict) {
    case BMVerdict::rebuilds:
      return Family::green;
    case BMVerdict::redownload:
      return Family::amber;
    // A verdict not named above, a newly added one included, turns slate.
    default:
      return Family::slate;
  }
}

QFont pillFont() {
  return BMType::system(11, QFont::DemiBold);
}
constexpr double kMarkerGap = 6;
constexpr double kPadX = 9;
constexpr double kPadY = 2.5;

// The width the marker takes in both measuring and painting. With the 6 pixel dot the title starts
// at 9 + 6 + 6 = 21.
double markerWidth(BMVerdict verdict) {
  return verdict == BMVerdict::protectedItem ? BMSymbols::side(9) : 6;
}

}  // namespace

namespace BMVerdictColors {

BMAdaptiveColor dot(BMVerdict verdict) {
  switch (familyOf(verdict)) {
    case Family::green:
      return BMAdaptiveColor::fixed(0x2FBF55);
    case Family::amber:
      return BMAdaptiveColor::fixed(0xE89112);
    case Family::slate:
      return {0x8E99A8, 1, 0x98A2B0, 1};
  }
  return {};
}

BMAdaptiveColor tint(BMVerdict verdict) {
  switch (familyOf(verdict)) {
    case Family::green:
      return {0x6FD489, 1, 0x1F7A34, 1};
    case Family::amber:
      return {0xEFB65E, 1, 0x8F5F00, 1};
    case Family::slate:
      return {0xAEB8C6, 1, 0x4E5867, 1};
  }
  return {};
}

BMAdaptiveColor wash(BMVerdict verdict) {
  switch (familyOf(verdict)) {
    case Family::green:
      return {0x2FBF55, 0.14, 0xE9F6EC, 1};
    case Family::amber:
      return {0xE89112, 0.15, 0xFBF1DC, 1};
    case Family::slate:
      return {0x98A2B0, 0.16, 0xEEF1F4, 1};
  }
  return {};
}

}  // namespace BMVerdictColors

QString verdictTitle(BMVerdict verdict) {
  const std::string_view words = verdictWords(verdict);
  // A string_view need not end in a zero byte, so its length is passed along.
  return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

BMVerdictPill::BMVerdictPill(BMVerdict verdict, QWidget* parent) : QWidget(parent), verdict_(verdict) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(verdictTitle(verdict));
}

void BMVerdictPill::setVerdict(BMVerdict verdict) {
  verdict_ = verdict;
  setAccessibleName(verdictTitle(verdict));
  // Other words can need another width, so the layout has to ask sizeHint again; update() alone
  // would repaint at the old size.
  updateGeometry();
  update();
}

QSize BMVerdictPill::sizeHint() const {
  const double width =
      kPadX * 2 + markerWidth(verdict_) + kMarkerGap + textLineWidth(verdictTitle(verdict_), pillFont());
  const double height = kPadY * 2 + textLineHeight(pillFont());
  // Rounded up so that a fraction of a pixel is not cut off: a dot and 50.3 of text need 18 + 6 +
  // 6 + 50.3 = 80.3, which becomes 81.
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void BMVerdictPill::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  painter.fillPath(capsule(box), BMVerdictColors::wash(verdict_).in(environment));
  const QColor tint = BMVerdictColors::tint(verdict_).in(environment);
  double x = kPadX;
  const double middle = box.center().y();
  if (verdict_ == BMVerdict::protectedItem) {
    const double side = BMSymbols::side(9);
    BMSymbols::paint(painter, QRectF(x, middle - side / 2, side, side), "shield.lefthalf.filled", 9, QFont::Bold, tint);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(BMVerdictColors::dot(verdict_).in(environment));
    painter.drawEllipse(QRectF(x, middle - 3, 6, 6));
  }
  x += markerWidth(verdict_) + kMarkerGap;
  drawTextLine(painter, QPointF(x, middle - textLineHeight(pillFont()) / 2), verdictTitle(verdict_), pillFont(), tint);
}

}  // namespace bm
