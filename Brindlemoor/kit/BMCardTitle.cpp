/*
 * Lays out a fixed-size spacer and a text label in a row, and paints the optional dot itself at
 * the spacer's place. The text and its limits are handed on to the label, and the accessible name
 * follows the text.
 */
#include "kit/BMCardTitle.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

namespace {
constexpr int dotSize = 6;
}

BMCardTitle::BMCardTitle(const QString& text, std::optional<BMAdaptiveColor> dot, QWidget* parent)
    : QWidget(parent),
      label_(new BMText(text, BMType::system(12, QFont::Medium), BMPalette::inkSecondary())),
      dotSpace_(new QWidget) {
  label_->setMaxLines(1);
  dotSpace_->setFixedSize(dotSize, dotSize);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(dotSpace_, 0, Qt::AlignTop);
  row->addWidget(label_, 1, Qt::AlignVCenter);
  setDot(dot);
  setAccessibleName(text);
}

void BMCardTitle::setText(const QString& text) {
  label_->setText(text);
  setAccessibleName(text);
}

QString BMCardTitle::text() const {
  return label_->text();
}

void BMCardTitle::setDot(std::optional<BMAdaptiveColor> dot) {
  dot_ = dot;
  // The layout gives a hidden widget neither room nor spacing, so without a dot the title moves to
  // the leading edge.
  dotSpace_->setVisible(dot_.has_value());
  update();
}

void BMCardTitle::setMaxLines(int lines) {
  label_->setMaxLines(lines);
}

void BMCardTitle::setMinimumScaleFactor(double factor) {
  label_->setMinimumScaleFactor(factor);
}

void BMCardTitle::paintEvent(QPaintEvent*) {
  if (!dot_ || !dotSpace_->isVisible()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(dot_->in(this));
  // Centred on the first line of the title.
  const double firstLine = std::min<double>(label_->height(), QFontMetricsF(label_->textFont()).height());
  painter.drawEllipse(QRectF(dotSpace_->x(), label_->y() + (firstLine - dotSize) / 2, dotSize, dotSize));
}

}  // namespace bm
