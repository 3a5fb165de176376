#pragma once

#include <QString>
#include <QStringList>

namespace bm {

struct LaunchOptions {
  bool loginItem = false;  // started by the desktop's autostart (--login-item)
};

LaunchOptions parseLaunchOptions(const QStringList& arguments);

// Chooses the Qt platform before QApplication exists: the user's choice when
// made, xcb when an X display is there, offscreen when there is no display
// at all. Returns a one-line note when it falls back to offscreen.
QString choosePlatform();

}  // namespace bm
