#include "app/Launch.h"

#include <QtGlobal>

namespace bm {

LaunchOptions parseLaunchOptions(const QStringList& arguments) {
  LaunchOptions options;
  options.loginItem = arguments.contains("--login-item");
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

}  // namespace bm
