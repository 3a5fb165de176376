/*
 * Lays out the frame of a review sheet and fills it with the parts its subclass builds. Queued
 * requests end in rebuildNow(), which replaces content, bar and overlay, or in refreshTicks(),
 * which leaves the widgets in place.
 */
#include "screens/reviews/ReviewSheet.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMShadow.h"
#include "screens/reviews/ReviewKit.h"

namespace bm {

// Does not build the parts, as the subclass's virtual methods cannot be reached from here. The
// subclass calls rebuildNow() at the end of its own constructor.
ReviewSheet::ReviewSheet(std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  header_ = new ReviewHeader(
      [this] {
        if (closesOnEscape()) close();
      },
      this);
  layout->addWidget(header_);
  scroll_ = new BMScroll(nullptr, this);
  layout->addWidget(scroll_, 1);
  barSlot_ = new QWidget(this);
  auto* barLayout = new QVBoxLayout(barSlot_);
  barLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(barSlot_);
}

void ReviewSheet::close() {
  if (onClose_)
    onClose_();
  else
    QWidget::close();
}

void ReviewSheet::scheduleRebuild() {
  rebuildLater_.request();
}

void ReviewSheet::scheduleRefresh() {
  // A rebuild on its way shows the ticks too.
  if (!rebuildLater_.isQueued()) refreshLater_.request();
}

void ReviewSheet::rebuildNow() {
  // Building now covers whatever was queued, so both requests are dropped.
  rebuildLater_.cancel();
  refreshLater_.cancel();
  header_->setClosable(closesOnEscape());
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(28, 0, 28, 16);
  layout->setSpacing(contentSpacing);
  buildContent(column);
  layout->addStretch(1);
  // takeWidget() hands the old column back to be deleted. It is still alive during buildContent(),
  // which must replace any pointers kept into it.
  delete scroll_->takeWidget();
  scroll_->setWidget(column);
  column->setAutoFillBackground(false);  // setWidget turns it on; the sheet's ground shows through

  delete bar_;
  bar_ = buildBar();
  barSlot_->setVisible(bar_ != nullptr);
  if (bar_) barSlot_->layout()->addWidget(bar_);

  delete overlay_;
  overlay_ = buildOverlay();
  if (overlay_) {
    // The overlay is in no layout, so it is sized here and in resizeEvent(). It needs show()
    // because a child added to a visible parent starts hidden.
    overlay_->setGeometry(rect());
    overlay_->show();
    overlay_->raise();
  }
}

void ReviewSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && closesOnEscape()) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ReviewSheet::hideEvent(QHideEvent* event) {
  disappeared();
  QWidget::hideEvent(event);
}

void ReviewSheet::paintEvent(QPaintEvent*) {
  // The ground: a faint amber glow from the top edge, gone by the middle.
  QPainter painter(this);
  painter.fillRect(rect(), BMPalette::canvas().in(this));
  QColor glow = BMPalette::caution().in(this);
  // Fades to the same colour at zero alpha, so the hue holds all the way.
  QColor clear = glow;
  glow.setAlphaF(0.05);
  clear.setAlphaF(0);
  QLinearGradient gradient(0, 0, 0, height() / 2.0);
  gradient.setColorAt(0, glow);
  gradient.setColorAt(1, clear);
  painter.fillRect(QRectF(0, 0, width(), height() / 2.0), gradient);
}

void ReviewSheet::resizeEvent(QResizeEvent* event) {
  if (overlay_) overlay_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

}  // namespace bm
