#pragma once

#include <QDBusConnection>
#include <QString>

#include "platform/TaskbarEntry.h"

namespace bm {

// The taskbar entry as docks and task managers hear it on the session bus:
// the com.canonical.Unity.LauncherEntry signal Update for the app's desktop
// entry (KDE Plasma, Ubuntu's dock, Dash to Dock and Plank listen). Without
// a bus or a listener nothing shows.
class LauncherEntry final : public TaskbarEntry {
 public:
  static constexpr const char* interfaceName = "com.canonical.Unity.LauncherEntry";
  static constexpr const char* objectPath = "/org/brindlemoor/Brindlemoor/LauncherEntry";

  explicit LauncherEntry(QDBusConnection connection = QDBusConnection::sessionBus());

  // "application://org.brindlemoor.Brindlemoor.desktop"
  static QString appUri();

  void show(const Badge& badge) override;

 private:
  QDBusConnection connection_;
};

}  // namespace bm
