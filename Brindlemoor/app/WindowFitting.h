#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace bm {

// The inset the window keeps from the edges of the screen's free area.
inline constexpr int kScreenInset = 24;

// The frame (title bar and borders included, `frame` margins around the
// content) that holds `content`, centred on `centre`, kept inside `visible`
// inset by kScreenInset: as large as fits, moved in where it sticks out.
QRect fittedWindowFrame(QSize content, QMargins frame, QRect visible, QPoint centre);

// The desktop's frame around `window`'s content (title bar and borders):
// as drawn once the window was shown (`known`), else a title bar's worth.
QMargins windowFrameMargins(const QWidget& window, bool known);

}  // namespace bm
