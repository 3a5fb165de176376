/*
 * Works out where a window may stand: the wanted size is capped to the inset screen area first,
 * and the position is then clamped with that capped size.
 */
#include "app/WindowFitting.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace bm {

QRect fittedWindowFrame(QSize content, QMargins frame, QRect visible, QPoint centre) {
  const QRect inset = visible.adjusted(kScreenInset, kScreenInset, -kScreenInset, -kScreenInset);
  const int width = std::min(content.width() + frame.left() + frame.right(), inset.width());
  const int height = std::min(content.height() + frame.top() + frame.bottom(), inset.height());
  // Halves round away from zero.
  int x = static_cast<int>(std::lround(centre.x() - width / 2.0));
  int y = static_cast<int>(std::lround(centre.y() - height / 2.0));
  // With an inset starting at 24 and 1000 wide, a frame 600 wide may start anywhere from 24 to
  // 424.
  x = std::clamp(x, inset.left(), std::max(inset.left(), inset.left() + inset.width() - width));
  y = std::clamp(y, inset.top(), std::max(inset.top(), inset.top() + inset.height() - height));
  return {x, y, width, height};
}

QMargins windowFrameMargins(const QWidget& window, bool known) {
  if (!known) return {0, 30, 0, 0};
  const QRect inner = window.geometry();
  const QRect outer = window.frameGeometry();
  // QRect::right() is one short of left plus width on both rectangles alike, so the difference is
  // still the exact border.
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

}  // namespace bm
