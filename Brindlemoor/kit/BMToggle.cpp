/*
 * Draws and animates two sliding switches and a segmented picker. A change of state gives an
 * animated value a new target; paintEvent() reads that value, draws the knob or thumb there and,
 * while it still moves, asks the frame clock for another frame, so painting itself keeps the
 * motion going. Clicks and arrow keys in the picker go through one setter, which refuses bad
 * indexes and reports the change.
 */
#include "kit/BMToggle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

namespace {
// Measuring and drawing both use this font, so the width sizeHint() reserves fits the titles as
// painted.
QFont segmentFont() {
  return BMType::system(12, QFont::Medium);
}
constexpr double kSegmentPadX = 14, kSegmentHeight = 28, kInset = 2;

// A capsule track (inset by `trackInset`) blending from `off` to `on` as `t`
// goes from 0 to 1, with a white knob 2 points inside the box at `t`.
void paintSwitch(QPainter& painter, const QRectF& box, double trackInset, double t, const QColor& off, const QColor& on,
                 const BMShadow& knobShadow) {
  painter.setRenderHint(QPainter::Antialiasing);
  // Clamped to keep the fill between the two colours; the knob below takes `t` as it is, so a
  // value past 0 or 1 carries it past its resting place.
  const double position = std::clamp(t, 0.0, 1.0);
  QColor fill;
  fill.setRgbF(off.redF() + (on.redF() - off.redF()) * position, off.greenF() + (on.greenF() - off.greenF()) * position,
               off.blueF() + (on.blueF() - off.blueF()) * position,
               off.alphaF() + (on.alphaF() - off.alphaF()) * position);
  painter.fillPath(capsule(box.adjusted(trackInset, trackInset, -trackInset, -trackInset)), fill);
  // In a 34 by 20 box the knob is 16 across and travels 34 - 4 - 16 = 14 points, its left edge
  // going from 2 to 16.
  const double knob = box.height() - 4;
  QPainterPath knobShape;
  knobShape.addEllipse(QRectF(box.left() + 2 + (box.width() - 4 - knob) * t, box.top() + 2, knob, knob));
  paintShadows(painter, knobShape, {knobShadow});
  painter.fillPath(knobShape, rgbColor(0xFFFFFF));
}

}  // namespace

BMToggle::BMToggle(bool on, QWidget* parent) : QAbstractButton(parent), position_(on ? 1 : 0) {
  // Has to come before setChecked(), which has no effect on a button that is not checkable.
  setCheckable(true);
  setChecked(on);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
}

void BMToggle::checkStateSet() {
  moveKnob(isChecked());
  update();
}

void BMToggle::nextCheckState() {
  QAbstractButton::nextCheckState();
  moveKnob(isChecked());
  update();
}

void BMToggle::moveKnob(bool on) {
  // Hidden or in a snapshot, the knob goes to its side at once, so no picture catches it half-way.
  position_.setTarget(on ? 1 : 0, BMMotion::spring(), isVisible() && !renderContext::of(this).snapshotMode);
}

void BMToggle::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setOpacity(isEnabled() ? 1 : 0.45);
  paintSwitch(painter, rect(), 0.5, position_.value(), BMPalette::lineNineTenths(0.12).in(environment),
              BMPalette::accent().in(environment), {rgbColor(0x000000, 0.18), 2, {0, 1}});
  if (position_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

BMSwitch::BMSwitch(bool on, QWidget* parent) : BMToggle(on, parent) {}

void BMSwitch::moveKnob(bool on) {
  const BMEnvironment environment = renderContext::of(this);
  position_.setTarget(on ? 1 : 0, BMMotion::quick(),
                      isVisible() && !environment.reduceMotion && !environment.snapshotMode);
}

void BMSwitch::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setOpacity(isEnabled() ? 1 : 0.5);
  paintSwitch(painter, rect(), 0, position_.value(), offTrack().in(environment), BMPalette::accent().in(environment),
              {rgbColor(0x000000, 0.25), 1, {0, 1}});
  if (position_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

BMSegmentedControl::BMSegmentedControl(QStringList titles, int current, QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)), current_(current), slide_(current) {
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BMSegmentedControl::sizeHint() const {
  double widest = 0;
  for (const QString& title : titles_) widest = std::max(widest, textLineWidth(title, segmentFont()));
  // Segments are equally wide, sized by the widest title: three titles of at most 40 points need 3
  // * (40 + 28) + 4 = 208.
  const double width = titles_.size() * (widest + 2 * kSegmentPadX) + 2 * kInset;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(kSegmentHeight)};
}

QRectF BMSegmentedControl::segmentRect(double position) const {
  const double segment = (width() - 2 * kInset) / std::max<qsizetype>(1, titles_.size());
  return QRectF(kInset + position * segment, kInset, segment, height() - 2 * kInset);
}

void BMSegmentedControl::setCurrent(int index) {
  // Lets the key handler pass current_ - 1 or + 1 unchecked: at either end the selection stays put
  // instead of wrapping, and no signal goes out.
  if (index < 0 || index >= titles_.size() || index == current_) return;
  current_ = index;
  slide_.setTarget(index, BMMotion::spring(), isVisible() && !renderContext::of(this).snapshotMode);
  update();
  emit currentChanged(index);
}

void BMSegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
  for (int i = 0; i < titles_.size(); ++i)
    if (segmentRect(i).contains(event->position())) setCurrent(i);
}

void BMSegmentedControl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Left)
    setCurrent(current_ - 1);
  else if (event->key() == Qt::Key_Right)
    setCurrent(current_ + 1);
  else
    QWidget::keyPressEvent(event);
}

void BMSegmentedControl::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(capsule(rect()), BMPalette::fillFaint().in(environment));
  const QRectF selected = segmentRect(slide_.value());
  const QPainterPath thumb = capsule(selected);
  paintShadows(painter, thumb, {{BMPalette::panelShadow().in(environment), 3, {0, 1}}});
  painter.fillPath(thumb, (environment.isDark() ? BMPalette::lineNineTenths(0.12) : BMPalette::card()).in(environment));
  strokeInside(painter, selected, selected.height() / 2, BMPalette::panelStroke().in(environment));
  for (int i = 0; i < titles_.size(); ++i) {
    const QRectF box = segmentRect(i);
    const double width = textLineWidth(titles_[i], segmentFont());
    // The title colours follow current_ and switch at once, while the thumb beneath them is still
    // sliding.
    const QColor color = (i == current_ ? BMPalette::ink() : BMPalette::inkSecondary()).in(environment);
    drawTextLine(painter, QPointF(box.center().x() - width / 2, box.center().y() - textLineHeight(segmentFont()) / 2),
                 titles_[i], segmentFont(), color);
  }
  if (slide_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
