/*
 * Fixes the widget's height at 1 and fills what its width leaves between the two insets, looking
 * the colour up at each paint.
 */
#include "kit/BMDivider.h"

#include <QPainter>

#include "kit/BMPalette.h"

namespace bm {

BMDivider::BMDivider(double left, double right, QWidget* parent) : QWidget(parent), left_(left), right_(right) {
  setFixedHeight(1);
}

void BMDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRectF(left_, 0, width() - left_ - right_, 1), BMPalette::hairlineFaint().in(this));
}

}  // namespace bm
