#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace bm {

// The inset the window keeps from the edges of the screen's free area.
inline constexpr int kScreenInset = 24;

// The frame (title bar and borders included, `frame` margins around the
// content) that holds `content`, centred on `centre`, kept inside `visible`
// inset by kScreenInset: as large as fits, moved in where it sticks out.
QRect fittedWindowFrame(QSize content, QMargins frame, QRect visible, QPoint centre);

}  // namespace bm
