/*
 * Draws a widget into an image without putting it on the screen, and can keep the picture as a
 * PNG.
 */
#include "support/WidgetSnapshot.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace bm::test {

QImage renderWidget(QWidget& widget) {
  widget.ensurePolished();
  // An empty size would give a null image, so at least 1 by 1 is used.
  if (widget.size().isEmpty()) widget.resize(widget.sizeHint().expandedTo(QSize(1, 1)));
  // Must be set before show() to keep the window off the screen.
  widget.setAttribute(Qt::WA_DontShowOnScreen, true);
  widget.show();
  QApplication::processEvents();
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(1.0);
  // A new QImage holds uninitialized pixels.
  image.fill(Qt::transparent);
  widget.render(&image);
  return image;
}

QImage snapshotWidget(QWidget& widget, const QString& name) {
  QImage image = renderWidget(widget);
  const QByteArray dir = qgetenv("BM_TEST_SNAPSHOT_DIR");
  if (!dir.isEmpty()) {
    QDir().mkpath(QString::fromLocal8Bit(dir));
    image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + ".png"));
  }
  return image;
}

}  // namespace bm::test
