/*
 * Draws the companion pane of Settings in five states and collects the names of the files written.
 * writeSettingsStates sets the preferences for a state and calls writePane, which builds a new
 * pane on canned services and hands it to the still-drawing helpers. One temporary preference
 * store serves all five states, so a value set for one picture carries over to those after it and
 * the order of the calls matters. The refusal text is built separately, so that other tours can
 * show the same words.
 */
#include "tour/SettingsStatesTour.h"

#include <QAbstractButton>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cerrno>
#include <functional>
#include <memory>

#include "app/LoginItemWords.h"
#include "companion/CompanionPreferences.h"
#include "kit/BMPalette.h"
#include "platform/HomePaths.h"
#include "platform/LoginItem.h"
#include "platform/PreferenceStore.h"
#include "screens/companion/CompanionSettingsView.h"
#include "tour/Still.h"

namespace bm {
namespace {

// The Settings window's ground behind the pane.
class PaneHost : public QWidget {
 public:
  explicit PaneHost(QWidget* pane) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(80, 0, 80, 0);
    // The layout makes the host the pane's parent, so the pane is deleted with the host.
    layout->addWidget(pane);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), BMPalette::canvas().in(this)); }
};

// A desktop with a tray and a notification service that answers
// `notifications`; opening at login fails with `loginFailure` when given.
CompanionSettingsView::Services services(PreferenceStore& preferences, bool notifications,
                                         std::optional<std::string> loginFailure, bool tray = true) {
  CompanionSettingsView::Services made;
  made.preferences = &preferences;
  made.applyTraySetting = [] {};
  made.loginItemEnabled = [] { return false; };
  // The requested value is ignored: the answer is the same for on and off, and nullopt means no
  // failure.
  made.setOpenAtLogin = [loginFailure](bool) { return loginFailure; };
  // Answers before returning, so no picture waits on a real service.
  made.requestNotifications = [notifications](std::function<void(bool)> answer) { answer(notifications); };
  made.notificationsAvailable = [notifications] { return notifications; };
  made.trayAvailable = [tray] { return tray; };
  return made;
}

QStringList writePane(const QString& directory, const QString& state, PreferenceStore& preferences, bool notifications,
                      std::optional<std::string> loginFailure = std::nullopt, const QString& flip = {},
                      bool tray = true) {
  // The callback builds its own pane and host on each call, so a switch flipped in one picture is
  // not already flipped in the next.
  return writeStills(QDir(directory).filePath("settings"), state, [&](bool dark) {
    auto* view = new CompanionSettingsView(services(preferences, notifications, loginFailure, tray));
    PaneHost host(view);
    return drawStill(host, dark, {.size = {}, .fitHeight = true, .ready = [&] {
                                    if (flip.isEmpty()) return;
                                    for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
                                      if (button->accessibleName() == flip) {
                                        // Only the first button whose accessible name equals
                                        // `flip` is toggled; if none matches, the pane is drawn
                                        // unflipped.
                                        button->toggle();
                                        break;
                                      }
                                    settleEvents();
                                  }});
  });
}

}  // namespace

std::string tourLoginItemRefusal(const HomePaths& paths) {
  return LoginItemWords::failure({LoginItemFailure::Action::saving, paths.xdgConfigHome() + "/autostart", EACCES, {}},
                                 paths.home)
      .toStdString();
}

QStringList writeSettingsStates(const QString& directory) {
  StoppedClock clock;
  // Declared before the store so that it is destroyed after it; the preferences file goes with the
  // folder.
  QTemporaryDir folder;
  if (!folder.isValid()) return {};
  PreferenceStore preferences(folder.filePath("preferences.json").toStdString());
  QStringList written;
  // Stays on for all the pictures below, including the one whose desktop has no tray.
  preferences.setBool(companionKeys::tray, true);
  written += writePane(directory, "companion-tray-on", preferences, true);
  // The tray on where the desktop shows no tray.
  written += writePane(directory, "companion-no-tray", preferences, true, std::nullopt, {}, false);
  // Opening at login refused by the desktop's autostart folder.
  written += writePane(directory, "companion-login-failed", preferences, true,
                       tourLoginItemRefusal(HomePaths::ofProcess()), "Open at login");
  // The low-disk notification on, with a notification service.
  preferences.setBool(companionKeys::notifyLowDisk, true);
  written += writePane(directory, "companion-notifications-on", preferences, true);
  // The low-disk notification on, and no notification service answers.
  preferences.setBool(companionKeys::notifyLowDisk, true);
  // Same preferences as the picture before; only the service's answer differs.
  written += writePane(directory, "companion-notifications-refused", preferences, false);
  return written;
}

}  // namespace bm
