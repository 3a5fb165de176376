/*
 * Measures and paints a key cap from one Style. The size is the text's line size plus twice the
 * padding, and painting starts the text at that same padding, so both must go on using the same
 * font size and pads or the text no longer sits in the middle.
 */
#include "screens/assistant/AskKeyCap.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

AskKeyCap::AskKeyCap(const QString& key, Style style, QWidget* parent) : QAbstractButton(parent), style_(style) {
  setText(key);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A click leaves the keyboard focus where it is, so typing can go on.
  setFocusPolicy(Qt::NoFocus);
}

QSize AskKeyCap::sizeHint() const {
  const QFont font = BMType::system(style_.fontSize);
  const double width = textLineWidth(text(), font) + 2 * style_.padH;
  const double height = textLineHeight(font) + 2 * style_.padV;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void AskKeyCap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  QPainterPath plate;
  plate.addRoundedRect(QRectF(rect()), style_.radius, style_.radius);
  painter.fillPath(plate, BMPalette::lineNineTenths(0.08).in(environment));
  drawTextLine(painter, {style_.padH, style_.padV}, text(), BMType::system(style_.fontSize),
               style_.ink.in(environment));
}

}  // namespace bm
