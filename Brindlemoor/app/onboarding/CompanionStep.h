#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

namespace bm {

class BMText;
class BMToggle;
class CompanionCenter;
class CompanionNotifier;
struct HomePaths;
class PreferenceStore;
class ScanModel;

// The third step: the tray companion as an optional extra, five switches
// that write the companion's own preferences, and a live picture of it from
// the data volume's real figures.
class OnbCompanionStep : public QWidget {
  Q_OBJECT
 public:
  enum class NotificationAsk { idle, refused };

  // What the step reaches beyond its preferences; tests give their own.
  struct Services {
    CompanionCenter* companion = nullptr;
    CompanionNotifier* notifier = nullptr;
    // Whether the app is registered to start at login.
    std::function<bool()> loginItemEnabled;
    // Registers or unregisters it; nothing on success, else the message.
    std::function<std::optional<std::string>(bool)> setOpenAtLogin;
    // Whether notifications can be shown now (no prompt).
    std::function<bool()> notificationsAllowed;
    // Whether this desktop shows a tray; absent, it is taken to. The
    // onboarding flow sets it from its access probes.
    std::function<bool()> trayAvailable;

    // The real machine's, over the app's `companion`.
    static Services live(CompanionCenter& companion, CompanionNotifier& notifier, const HomePaths& paths);
  };

  OnbCompanionStep(ScanModel& scan, PreferenceStore& preferences, Services services, QWidget* parent = nullptr);

  NotificationAsk permission() const { return permission_; }
  QString noteText() const;
  BMToggle* switchFor(const char* key) const;
  BMToggle* loginItemSwitch() const { return loginItem_; }

  void setTray(bool on);
  void setLoginItem(bool on);
  void setNotification(const char* key, bool on);
  // The application became active again: a refusal may have been lifted.
  void refreshPermission();

 private:
  void finishPermission(bool granted, const char* key);
  void refresh();
  bool snapshotMode() const;

  ScanModel& scan_;
  PreferenceStore& preferences_;
  Services services_;
  NotificationAsk permission_ = NotificationAsk::idle;
  std::optional<QString> loginNote_;
  bool trayShown_ = true;
  BMToggle* tray_;
  BMToggle* loginItem_;
  std::vector<std::pair<const char*, BMToggle*>> notifications_;
  QWidget* dependents_;
  BMText* note_;
  QWidget* window_;
};

}  // namespace bm
