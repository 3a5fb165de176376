/*
 * Lays out children in wrapping lines by handing their size hints to the flow geometry functions.
 * Measuring and placing both go through shownItems and idealSizes, so the height reported for a
 * width and the places set later rest on the same sizes and skip the same hidden children. Margins
 * come off the width before the geometry runs and are added to the measured size. The layout owns
 * its items and deletes them when it is destroyed.
 */
#include "kit/BMFlowLayout.h"

#include <QWidget>
#include <cmath>

#include "kit/FlowGeometry.h"

namespace bm {

namespace {

// The children that take part: a hidden child takes no place and no spacing.
QList<QLayoutItem*> shownItems(const QList<QLayoutItem*>& items) {
  QList<QLayoutItem*> shown;
  for (QLayoutItem* item : items)
    if (!item->isEmpty()) shown.append(item);
  return shown;
}

std::vector<FlowSize> idealSizes(const QList<QLayoutItem*>& items) {
  std::vector<FlowSize> sizes;
  for (QLayoutItem* item : items) {
    const QSize hint = item->sizeHint();
    sizes.push_back({static_cast<double>(hint.width()), static_cast<double>(hint.height())});
  }
  return sizes;
}

}  // namespace

BMFlowLayout::BMFlowLayout(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

BMFlowLayout::~BMFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void BMFlowLayout::addItem(QLayoutItem* item) {
  items_.append(item);
}
int BMFlowLayout::count() const {
  return static_cast<int>(items_.size());
}
QLayoutItem* BMFlowLayout::itemAt(int index) const {
  // An index out of range gives null, which is how Qt finds the end when it walks a layout.
  return items_.value(index);
}
QLayoutItem* BMFlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int BMFlowLayout::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const FlowSize size =
      flowMeasure(idealSizes(shownItems(items_)), spacing_, lineSpacing_, width - margins.left() - margins.right());
  // Rounded up so that a fractional height such as 40.2 gets 41 and the last line is not cut off.
  return static_cast<int>(std::ceil(size.height)) + margins.top() + margins.bottom();
}

QSize BMFlowLayout::sizeHint() const {
  const QMargins margins = contentsMargins();
  const FlowSize size = flowMeasure(idealSizes(shownItems(items_)), spacing_, lineSpacing_);
  return QSize(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height))) +
         QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize BMFlowLayout::minimumSize() const {
  int widest = 0;
  for (QLayoutItem* item : shownItems(items_)) widest = std::max(widest, item->sizeHint().width());
  const QMargins margins = contentsMargins();
  // The widest child sets the least width, since wrapping can't make a line narrower than that.
  // The height stays 0 because it depends on the width given.
  return {std::min(widest, sizeHint().width()) + margins.left() + margins.right(), 0};
}

void BMFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect inner = rect.marginsRemoved(contentsMargins());
  const QList<QLayoutItem*> shown = shownItems(items_);
  const std::vector<FlowSize> sizes = idealSizes(shown);
  // The right edge is left plus width, because QRect::right() is one less than that and would wrap
  // a child that just fits.
  const std::vector<FlowPoint> places =
      flowPlace(sizes, spacing_, lineSpacing_, inner.left(), inner.top(), inner.left() + inner.width());
  for (int i = 0; i < shown.size(); ++i) {
    const auto index = static_cast<size_t>(i);
    shown[i]->setGeometry(
        QRect(static_cast<int>(std::lround(places[index].x)), static_cast<int>(std::lround(places[index].y)),
              static_cast<int>(std::lround(sizes[index].width)), static_cast<int>(std::lround(sizes[index].height))));
  }
}

}  // namespace bm
