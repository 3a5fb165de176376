#include "app/Launch.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace bm {

LaunchOptions parseLaunchOptions(const QStringList& arguments) {
  LaunchOptions options;
  options.loginItem = arguments.contains("--login-item");
  options.snapshotDirectory = qEnvironmentVariable("BM_SNAPSHOT_DIR");
  return options;
}

QString choosePlatform() {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return {};
  if (qEnvironmentVariableIsSet("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    return {};
  }
  if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) return {};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return "No display found: Brindlemoor runs on the offscreen platform.";
}

QStringList snapshotWindows(const QString& directory) {
  QDir().mkpath(directory);
  QStringList written;
  int index = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window->render(&image);
    QString name = window->objectName().isEmpty() ? QString("window-%1").arg(index) : window->objectName();
    QString file = QDir(directory).filePath(name + ".png");
    if (image.save(file)) written << file;
    ++index;
  }
  return written;
}

}  // namespace bm
