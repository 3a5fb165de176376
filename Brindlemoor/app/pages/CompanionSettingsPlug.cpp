#include <QPointer>

#include "app/LoginItemWords.h"
#include "app/pages/Plugs.h"
#include "companion/qt/CompanionCenter.h"
#include "companion/qt/CompanionNotifier.h"
#include "kit/BMScroll.h"
#include "platform/HomePaths.h"
#include "platform/LoginItem.h"
#include "platform/Notifier.h"
#include "platform/PreferenceStore.h"
#include "screens/companion/CompanionSettingsView.h"

namespace bm {

// The tray companion's settings pane.
QWidget* makeCompanionSettings(CompanionCenter& companion, CompanionNotifier& notifier, PreferenceStore& preferences,
                               const HomePaths& paths, std::function<bool()> trayAvailable) {
  CompanionSettingsView::Services services;
  services.preferences = &preferences;
  services.applyTraySetting = [&companion] { companion.applyTraySetting(); };
  services.loginItemEnabled = [paths] { return LoginItem(paths).status() == LoginItem::Status::enabled; };
  services.setOpenAtLogin = [paths](bool on) -> std::optional<std::string> {
    try {
      LoginItem item(paths);
      on ? item.registerItem() : item.unregister();
      return std::nullopt;
    } catch (const std::exception& error) {
      return LoginItemWords::failure(error, paths.home).toStdString();
    }
  };
  services.requestNotifications = [&notifier](std::function<void(bool)> answer) {
    // Callers that ask while a question waits share its answer.
    const bool asking = !notifier.waiting().empty();
    notifier.waiting().push_back(std::move(answer));
    if (!asking) notifier.requestPermission([] {});
  };
  services.notificationsAvailable = [&notifier] { return notifier.available(); };
  services.trayAvailable = std::move(trayAvailable);
  // The pane is taller than the Settings window; its height follows its
  // content, so it scrolls rather than squeezing its rows.
  auto* scroll = new BMScroll(new CompanionSettingsView(std::move(services)));
  // Centred like the other panes.
  scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return scroll;
}

}  // namespace bm
