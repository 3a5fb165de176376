/*
 * Draws a thin scroll bar thumb that widens under the pointer, and sets up a scroll area that uses
 * it for vertical scrolling over a transparent ground. The bar takes the thumb's place from the
 * widget style and replaces only the painting. The area reads the render context each time it is
 * shown or painted, so a switch of snapshot mode takes hold at the next paint.
 */
#include "kit/BMScroll.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"

namespace bm {

BMScrollBar::BMScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize BMScrollBar::sizeHint() const {
  return orientation() == Qt::Vertical ? QSize(10, 40) : QSize(40, 10);
}

void BMScrollBar::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QScrollBar::enterEvent(event);
}

void BMScrollBar::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QScrollBar::leaveEvent(event);
}

void BMScrollBar::paintEvent(QPaintEvent*) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  // With an empty range there is nothing to scroll, so the bar stays blank.
  if (handle.isEmpty() || maximum() == minimum()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The thumb keeps 2 free at the outer edge and grows inward: in a bar 10 wide it covers 3 to 8,
  // and 1 to 8 when hovered.
  const double thickness = hovered_ ? 7 : 5;
  QRectF thumb = handle;
  if (orientation() == Qt::Vertical)
    thumb = QRectF(width() - thickness - 2, handle.top() + 2, thickness, handle.height() - 4);
  else
    thumb = QRectF(handle.left() + 2, height() - thickness - 2, handle.width() - 4, thickness);
  painter.fillPath(capsule(thumb), BMPalette::inkAt(hovered_ ? 0.4 : 0.26).in(renderContext::of(this)));
}

BMScroll::BMScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBar(new BMScrollBar(Qt::Vertical, this));
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  if (content) {
    setWidget(content);
    // setWidget turns the background on; the page's own ground shows through.
    content->setAutoFillBackground(false);
  }
}

void BMScroll::applySnapshotMode() {
  const bool still = renderContext::of(this).snapshotMode;
  const Qt::ScrollBarPolicy policy = still ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  // This also runs from paintEvent, so policy and value are touched only when they differ; a
  // change on each paint could set off layout and repaint again.
  if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
  if (still && verticalScrollBar()->value() != 0) verticalScrollBar()->setValue(0);
}

void BMScroll::showEvent(QShowEvent* event) {
  applySnapshotMode();
  QScrollArea::showEvent(event);
}

void BMScroll::paintEvent(QPaintEvent* event) {
  applySnapshotMode();
  QScrollArea::paintEvent(event);
}

}  // namespace bm
