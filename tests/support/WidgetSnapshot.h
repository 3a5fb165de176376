#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace bm::test {

// Renders a widget offscreen at device pixel ratio 1. The widget is laid out
// and polished first, so its children have their final geometry.
QImage renderWidget(QWidget& widget);

// Writes the rendering to $BM_TEST_SNAPSHOT_DIR/<name>.png when that variable
// is set (for looking at the pictures), and returns the image either way.
QImage snapshotWidget(QWidget& widget, const QString& name);

}  // namespace bm::test
