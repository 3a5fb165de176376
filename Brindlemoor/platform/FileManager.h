#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProcessRunner.h"

namespace bm {

// The desktop's settings pages Brindlemoor leads to.
enum class SettingsPane {
  users,            // the accounts of this computer
  softwareUpdates,  // the software centre's updates
};

// The program that shows `pane`, with its arguments: GNOME's or KDE's,
// whichever is installed in `searchPath` (nothing: $PATH), the one of
// `currentDesktop` (as $XDG_CURRENT_DESKTOP names it) first; nothing when
// neither is.
std::optional<ProcessRequest> settingsPaneRequest(SettingsPane pane, const std::optional<std::string>& searchPath,
                                                  std::string_view currentDesktop);

// Shows items in the desktop's file manager and opens addresses with the
// desktop's handler. Failures come back as the error text; nothing means it
// was handed over. Safe to share between threads.
class FileManager {
 public:
  // Shows the paths selected; true when the file manager took them. The app
  // installs org.freedesktop.FileManager1.ShowItems (platform/qt).
  using Revealer = std::function<bool(const std::vector<std::string>& paths)>;
  // Starts the opener without waiting for it: nothing when it started.
  using Launcher = std::function<std::optional<std::string>(const ProcessRequest& request)>;

  // `opener`: the program addresses are handed to; nothing: xdg-open on
  // PATH. `launch`: how it is started; empty: launchDetached.
  // `searchPath`: where the settings programs are looked for; nothing: PATH.
  explicit FileManager(std::optional<std::string> opener = std::nullopt, Launcher launch = {},
                       std::optional<std::string> searchPath = std::nullopt);

  void setRevealer(Revealer revealer);

  // Through the revealer, else the opener on each distinct parent folder.
  std::optional<std::string> reveal(const std::vector<std::string>& paths) const;
  // The opener with the address as its one argument, never through a shell.
  std::optional<std::string> openURL(const std::string& url) const;
  // Opens the files/ folder of a home trash folder (a file:// address) with
  // openURL.
  std::optional<std::string> openTrashFolder(const std::string& homeTrash) const;

  // The settings program of the running desktop that shows `pane`, as
  // settingsPaneRequest finds it; nothing when none is installed.
  std::optional<ProcessRequest> settingsPaneRequest(SettingsPane pane) const;
  // Starts that program with its arguments, never through a shell.
  std::optional<std::string> openSettingsPane(SettingsPane pane) const;

 private:
  std::optional<std::string> open(const std::string& target, const std::string& what) const;

  const std::optional<std::string> opener_;
  const Launcher launch_;
  const std::optional<std::string> searchPath_;
  mutable std::mutex mutex_;
  Revealer revealer_;
};

}  // namespace bm
