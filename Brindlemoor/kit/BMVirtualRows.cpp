/*
 * Lays out a long list from measured heights and keeps widgets only for the rows near the view.
 * measure() fills the heights, tops and total; place() turns the visible span into a row range,
 * returns widgets outside it to the pool of their kind, then binds widgets for rows that lack one.
 * Scrolling, resizing, moving and showing all end in place(). Changed data needs reload(), since
 * heights are otherwise measured again only for a new width.
 */
#include "kit/BMVirtualRows.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace bm {

BMVirtualRows::BMVirtualRows(Delegate delegate, QWidget* parent) : QWidget(parent), delegate_(std::move(delegate)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void BMVirtualRows::measure(int width) {
  const int rows = delegate_.count ? delegate_.count() : 0;
  heights_.assign(rows, 0);
  tops_.assign(rows, 0);
  int top = 0;
  for (int i = 0; i < rows; ++i) {
    tops_[i] = top;
    heights_[i] = std::max(0, delegate_.height(i, width));
    top += heights_[i];
  }
  total_ = top;
  measuredWidth_ = width;
}

// Asking for another width replaces the cached heights and tops; place() measures again when they
// do not match the real width.
int BMVirtualRows::heightForWidth(int width) const {
  if (width != measuredWidth_) const_cast<BMVirtualRows*>(this)->measure(width);
  return total_;
}

QSize BMVirtualRows::sizeHint() const {
  const int width = measuredWidth_ > 0 ? measuredWidth_ : 600;
  return {width, heightForWidth(width)};
}

QSize BMVirtualRows::minimumSizeHint() const {
  return {0, 0};
}

void BMVirtualRows::reload() {
  // Rows keep no identity across a reload: every widget goes back to its pool.
  for (auto& [index, widget] : bound_) {
    widget->hide();
    // The kind noted at creation is used, because the delegate may already answer differently for
    // this index.
    spare_[kindOf_[widget]].push_back(widget);
  }
  bound_.clear();
  measure(width() > 0 ? width() : std::max(measuredWidth_, 1));
  updateGeometry();
  place();
}

void BMVirtualRows::rebind() {
  for (auto& [index, widget] : bound_) delegate_.bind(widget, index);
}

QRect BMVirtualRows::rowRect(int index) const {
  if (index < 0 || index >= count()) return {};
  return {0, tops_[index], width(), heights_[index]};
}

int BMVirtualRows::rowAt(int y) const {
  if (y < 0 || y >= total_ || tops_.empty()) return -1;
  // Finds the first top beyond y and steps back one. Heights 30, 0, 50 give tops 0, 30, 30, so y =
  // 30 yields row 2 and the empty row 1 is skipped.
  const auto above = std::upper_bound(tops_.begin(), tops_.end(), y);
  return static_cast<int>(above - tops_.begin()) - 1;
}

QWidget* BMVirtualRows::rowWidget(int index) const {
  const auto found = bound_.find(index);
  return found == bound_.end() ? nullptr : found->second;
}

QAbstractScrollArea* BMVirtualRows::scrollArea() {
  // The cached area also keeps the signals from being connected twice.
  if (area_) return area_;
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
      area_ = area;
      connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &BMVirtualRows::place);
      connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &BMVirtualRows::place);
      return area;
    }
  }
  return nullptr;
}

void BMVirtualRows::ensureRowVisible(int index) {
  const QRect row = rowRect(index);
  if (row.isEmpty()) return;
  auto* area = qobject_cast<QScrollArea*>(scrollArea());
  if (!area || !area->widget()) return;
  const QPoint top = mapTo(area->widget(), row.topLeft());
  // Aims at the row's middle with half its height plus one as margin, so the whole row is asked
  // for: 40 tall means 20 down, margin 21.
  area->ensureVisible(top.x(), top.y() + row.height() / 2, 0, row.height() / 2 + 1);
}

void BMVirtualRows::place() {
  if (measuredWidth_ != width() && width() > 0) measure(width());
  // The span of this widget in view, and a screen's height around it.
  QRect view(0, 0, width(), total_);
  if (QAbstractScrollArea* area = scrollArea()) {
    const QRect port = area->viewport()->rect();
    view = QRect(mapFrom(area->viewport(), port.topLeft()), port.size());
    // A 400 pixel viewport scrolled to 1000 spans 600 to 1799 here, if the list starts at the
    // page's top.
    view.adjust(0, -port.height(), 0, port.height());
  }
  const int first = std::max(0, rowAt(std::max(0, view.top())));
  int last = rowAt(std::min(total_ - 1, view.bottom()));
  if (last < 0) last = count() - 1;
  // An empty range, which releases every bound widget and binds none.
  if (count() == 0 || view.bottom() < 0 || view.top() >= total_) last = first - 1;

  // Releasing comes first so that rows entering the range can reuse these widgets.
  for (auto it = bound_.begin(); it != bound_.end();) {
    if (it->first < first || it->first > last) {
      it->second->hide();
      spare_[kindOf_[it->second]].push_back(it->second);
      it = bound_.erase(it);
    } else {
      ++it;
    }
  }
  for (int index = first; index <= last; ++index) {
    QWidget* widget = rowWidget(index);
    if (!widget) {
      const int kind = delegate_.kind ? delegate_.kind(index) : 0;
      std::vector<QWidget*>& pool = spare_[kind];
      if (pool.empty()) {
        widget = delegate_.make(kind);
        widget->setParent(this);
        kindOf_[widget] = kind;
      } else {
        widget = pool.back();
        pool.pop_back();
      }
      bound_[index] = widget;
      delegate_.bind(widget, index);
    }
    // Rows already bound are placed too, as their top or width may have changed.
    widget->setGeometry(rowRect(index));
    widget->show();
  }
}

void BMVirtualRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void BMVirtualRows::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  place();
}

void BMVirtualRows::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  place();
}

}  // namespace bm
