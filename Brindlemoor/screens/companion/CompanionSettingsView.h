#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/QueuedOnce.h"

class QVBoxLayout;

namespace bm {

class PreferenceStore;

// The tray companion's pane of the Settings window: the tray item, the free
// space in its tooltip, opening at login and the three notifications. It
// writes the "companion." preferences; turning the tray on or off applies
// the setting, turning a notification on asks whether notifications can be
// shown.
class CompanionSettingsView : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    PreferenceStore* preferences = nullptr;
    std::function<void()> applyTraySetting;
    std::function<bool()> loginItemEnabled;
    // Nothing on success, else the sentence to show (the app words it from the failure).
    std::function<std::optional<std::string>(bool on)> setOpenAtLogin;
    // Calls back with whether notifications can be shown.
    std::function<void(std::function<void(bool)>)> requestNotifications;
    std::function<bool()> notificationsAvailable;
    // Whether the desktop shows tray items; none: it does.
    std::function<bool()> trayAvailable;
    // Still pictures: switches only write their preference.
    bool snapshotMode = false;
  };

  explicit CompanionSettingsView(Services services, QWidget* parent = nullptr);

  // Reads the login item and the notification service again.
  void refreshStatus();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void buildRows();
  bool preference(const char* key, bool fallback) const;
  void setNotification(const char* key, bool on);

  Services services_;
  QVBoxLayout* column_ = nullptr;
  bool loginItem_ = false;
  std::optional<QString> loginProblem_;
  bool notificationsDenied_ = false;
  bool shownDenied_ = false;
  QWidget* denialNotice_ = nullptr;
  uint64_t observer_ = 0;
  QueuedOnce rebuildLater_{this, [this] { rebuild(); }};
};

}  // namespace bm
