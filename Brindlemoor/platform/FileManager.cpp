/*
 * Hands paths, addresses and settings pages to other programs by building a request and starting
 * it with the given launcher, or detached when there is none. Showing items tries the installed
 * revealer first and falls back to opening their parent folders. Addresses and folders share one
 * private opening step, which also words the errors. The revealer is the only member that changes
 * after construction, so it alone is guarded by the mutex.
 */
#include "platform/FileManager.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/FreedesktopTrash.h"
#include "platform/ProcessRunner.h"
#include "platform/Trash.h"

namespace bm {
namespace {

std::string parentOf(const std::string& path) {
  // The search starts before the last character, so a trailing slash is not taken for the
  // separator: "/a/b" and "/a/b/" both give "/a". "/a" and "/" give "/", and a bare name gives
  // ".".
  size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// One candidate for a settings page: the desktop it belongs to and the command that opens the page
// there.
struct PaneProgram {
  const char* desktop;  // as $XDG_CURRENT_DESKTOP names it
  const char* program;
  std::vector<std::string> arguments;
};

std::vector<PaneProgram> paneProgramsOf(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::users:
      return {{"GNOME", "gnome-control-center", {"users"}}, {"KDE", "systemsettings", {"kcm_users"}}};
    case SettingsPane::softwareUpdates:
      break;
  }
  return {{"GNOME", "gnome-software", {"--mode=updates"}}, {"KDE", "plasma-discover", {"--mode", "update"}}};
}

// $XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
bool namesDesktop(std::string_view list, std::string_view desktop) {
  // Whole items are compared, with case: "ubuntu:GNOME" names "GNOME" but not "gnome". An empty
  // list is one empty item, which matches no desktop.
  size_t at = 0;
  while (at <= list.size()) {
    const size_t colon = std::min(list.find(':', at), list.size());
    if (list.substr(at, colon - at) == desktop) return true;
    at = colon + 1;
  }
  return false;
}

}  // namespace

std::optional<ProcessRequest> settingsPaneRequest(SettingsPane pane, const std::optional<std::string>& searchPath,
                                                  std::string_view currentDesktop) {
  std::vector<PaneProgram> programs = paneProgramsOf(pane);
  // Moves the running desktop's program to the front and keeps the order of the rest. Under KDE
  // systemsettings is looked for before gnome-control-center; under a desktop that is neither, the
  // GNOME one stays first.
  std::stable_partition(programs.begin(), programs.end(),
                        [&](const PaneProgram& p) { return namesDesktop(currentDesktop, p.desktop); });
  for (const PaneProgram& program : programs) {
    if (std::optional<std::string> found = findExecutable(program.program, searchPath)) {
      ProcessRequest request;
      request.executable = *found;
      request.arguments = program.arguments;
      return request;
    }
  }
  return std::nullopt;
}

FileManager::FileManager(std::optional<std::string> opener, Launcher launch, std::optional<std::string> searchPath)
    : opener_(std::move(opener)), launch_(std::move(launch)), searchPath_(std::move(searchPath)) {}

void FileManager::setRevealer(Revealer revealer) {
  std::lock_guard lock(mutex_);
  revealer_ = std::move(revealer);
}

std::optional<std::string> FileManager::open(const std::string& target, const std::string& what) const {
  // Without a fixed opener the lookup is made on each call, so an xdg-open installed while the
  // program runs is found.
  std::optional<std::string> opener = opener_ ? opener_ : findExecutable("xdg-open");
  if (!opener) return "Opening " + what + ": xdg-open is not installed";
  ProcessRequest request;
  request.executable = *opener;
  request.arguments = {target};
  if (auto error = launch_ ? launch_(request) : launchDetached(request)) return "Opening " + what + ": " + *error;
  return std::nullopt;
}

std::optional<std::string> FileManager::reveal(const std::vector<std::string>& paths) const {
  if (paths.empty()) return std::nullopt;
  Revealer current;
  {
    // The revealer is copied under the lock and called outside it, so a slow one does not hold up
    // setRevealer, and one that calls setRevealer does not deadlock.
    std::lock_guard lock(mutex_);
    current = revealer_;
  }
  if (current && current(paths)) return std::nullopt;
  // The set opens each folder once: /a/x, /a/y and /b/z open /a and /b. The first failure ends the
  // loop, and later folders are not opened.
  std::set<std::string> parents;
  for (const std::string& path : paths) parents.insert(parentOf(path));
  for (const std::string& parent : parents)
    if (auto error = open(parent, parent)) return error;
  return std::nullopt;
}

std::optional<std::string> FileManager::openURL(const std::string& url) const {
  // An address that looks like an option would be read as one.
  if (url.empty() || url[0] == '-') return "Opening " + url + ": not an address";
  return open(url, url);
}

std::optional<ProcessRequest> FileManager::settingsPaneRequest(SettingsPane pane) const {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  // An unset variable becomes "", which prefers no desktop. The bm:: is needed because the member
  // of the same name hides the free function.
  return bm::settingsPaneRequest(pane, searchPath_, desktop ? desktop : "");
}

std::optional<std::string> FileManager::openSettingsPane(SettingsPane pane) const {
  const std::optional<ProcessRequest> request = settingsPaneRequest(pane);
  if (!request) return std::string("Opening the settings: no settings program is installed");
  if (auto error = launch_ ? launch_(*request) : launchDetached(*request)) return "Opening the settings: " + *error;
  return std::nullopt;
}

std::optional<std::string> FileManager::openTrashFolder(const std::string& homeTrash) const {
  // A file:// address percent-encodes its path as the Trash's Path= does.
  return openURL("file://" + encodeTrashInfoPath(homeTrash + "/files"));
}

}  // namespace bm
