/*
 * Rolls changed digits from one text to the next. setText keeps the outgoing text in previous_,
 * picks a direction and restarts progress_ from 0 to 1; paintEvent blends both texts at that
 * progress and requests another frame while it moves. sizeHint and painting share cellWidth, so
 * the cells fit the width the widget asks for.
 */
#include "kit/BMRollingNumber.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMText.h"

namespace bm {

namespace {

// The leading number of a text such as "12.4 GB" (0 when there is none).
double leadingNumber(const QString& text) {
  static const QRegularExpression number(R"(^\s*([0-9]+(?:\.[0-9]+)?))");
  const QRegularExpressionMatch match = number.match(text);
  return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

}  // namespace

BMRollingNumber::BMRollingNumber(const QString& text, const QFont& font, BMAdaptiveColor color, QWidget* parent)
    : QWidget(parent), text_(text), previous_(text), font_(font), color_(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

double BMRollingNumber::cellWidth(QChar c) const {
  // Digits all take the widest digit's width, so a changing digit leaves its neighbours in place.
  return (c.isDigit() ? widestDigitWidth(font_) : QFontMetricsF(font_).horizontalAdvance(c)) + tracking_;
}

void BMRollingNumber::setTracking(double points) {
  if (points == tracking_) return;
  tracking_ = points;
  updateGeometry();
  update();
}

void BMRollingNumber::setText(const QString& text) {
  if (text == text_) return;
  const bool animated = isVisible() && !renderContext::of(this).snapshotMode && !renderContext::of(this).reduceMotion;
  // Must run before text_ is overwritten, as it compares the two texts; equal numbers roll up.
  rollsUp_ = leadingNumber(text) >= leadingNumber(text_);
  previous_ = text_;
  text_ = text;
  setAccessibleName(text);
  // Goes back to 0 without animation first, because the target is already 1 from the start or an
  // earlier change. A change during a roll starts over from the text that was rolling in.
  progress_.setTarget(0, animation_, false);
  progress_.setTarget(1, animation_, animated);
  updateGeometry();
  update();
}

QSize BMRollingNumber::sizeHint() const {
  double width = 0;
  for (QChar c : text_) width += cellWidth(c);
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(textLineHeight(font_)))};
}

void BMRollingNumber::paintEvent(QPaintEvent*) {
  const QColor color = color_.in(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(rect());
  const double p = progress_.value();
  const double line = textLineHeight(font_);
  const double top = (height() - line) / 2;
  double right = width();
  // Walk both texts from their trailing ends so units line up.
  for (qsizetype i = 1; i <= text_.size(); ++i) {
    const QChar now = text_[text_.size() - i];
    // A position the old text does not reach gives a null character, so a new digit there rolls in
    // alone.
    const QChar before = i <= previous_.size() ? previous_[previous_.size() - i] : QChar();
    const double cell = cellWidth(now);
    right -= cell;
    auto drawChar = [&](QChar c, double dy, double alpha) {
      const double glyph = textLineWidth(QString(c), font_);
      painter.setOpacity(alpha);
      drawTextLine(painter, QPointF(right + (cell - glyph) / 2, top + dy), QString(c), font_, color);
    };
    if (p < 1 && now != before && now.isDigit()) {
      // Old and new digits stay one line height apart. Rolling up with a 20-point line at p =
      // 0.25, the old one sits 5 points above its place at opacity 0.75 and the new one 15 below
      // at 0.25.
      const double travel = line * (rollsUp_ ? -1 : 1);
      if (!before.isNull()) drawChar(before, travel * p, 1 - p);
      drawChar(now, -travel * (1 - p), p);
    } else {
      drawChar(now, 0, 1);
    }
  }
  if (progress_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
