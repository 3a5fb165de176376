/*
 * Draws a follow-up chip by hand and sizes it to its title. sizeHint and paintEvent share the same
 * font and side padding, so they must change together or the title no longer fits its capsule.
 */
#include "screens/assistant/AskChipButton.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {
namespace {

constexpr double kHeight = 32;
constexpr double kPadH = 14;

QFont chipFont() {
  return BMType::system(13);
}

}  // namespace

AskChipButton::AskChipButton(const QString& title, bool primary, QWidget* parent)
    : QAbstractButton(parent), primary_(primary) {
  setText(title);
  setAccessibleName(title);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AskChipButton::sizeHint() const {
  // A title 60.4 wide gives 60.4 + 28 = 88.4, rounded up to 89 so the text is not cut.
  const double width = textLineWidth(text(), chipFont(), true) + 2 * kPadH;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(kHeight)};
}

void AskChipButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  // The border is 1 wide and centred on the path, so half a unit of inset keeps it inside the
  // widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath capsule;
  capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
  const BMAdaptiveColor fill = primary_ ? BMPalette::accent().opacity(0.14) : BMPalette::lineNineTenths(0.09);
  const BMAdaptiveColor border = primary_ ? BMPalette::accent().opacity(0.30) : BMPalette::lineNineTenths(0.12);
  const BMAdaptiveColor ink = primary_ ? BMPalette::accentInk() : BMPalette::ink();
  painter.fillPath(capsule, fill.in(environment));
  painter.setPen(QPen(border.in(environment), 1));
  painter.drawPath(capsule);
  const QFont font = chipFont();
  // Centres the line: a line height of 16 in 32 starts at 8.
  const double top = (height() - textLineHeight(font)) / 2;
  drawTextLine(painter, {kPadH, top}, text(), font, ink.in(environment), true);
}

}  // namespace bm
