/*
 * Sets up the search for removed apps' leftovers and answers the questions it depends on: where to
 * look, which programs may still exist, which identifiers and paths are off limits, and whether an
 * app is still registered. makeDefault() turns the Linux locations into rules and then fills in
 * the app folders, the recorded AppImages and the search path. planForSweep() and planForApps()
 * start the walk with RegisteredApps as the check for installed apps.
 */
#include "apps/OrphanLeftoverPlanner.h"

#include <algorithm>
#include <cstdlib>

#include "apps/LeftoverTables.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FileStatus.h"
#include "platform/Unicode.h"

namespace bm {
OrphanLeftoverPlanner::OrphanLeftoverPlanner(std::shared_ptr<const PathPolicy> paths,
                                             const std::vector<LeftoverLocation>& locations, Date now)
    : policy_(std::move(paths)), now_(now) {
  // A location that yields no rule under this policy is left out without an error.
  for (const LeftoverLocation& location : locations)
    if (auto rule = OrphanLocationRule::fromLocation(location, *policy_)) rules_.push_back(std::move(*rule));
}

OrphanLeftoverPlanner OrphanLeftoverPlanner::makeDefault(const AppFolders& folders,
                                                         std::shared_ptr<const PathPolicy> paths, Date now) {
  std::vector<LeftoverLocation> locations;
  for (LeftoverLocation& location : linuxLeftoverLocations())
    if (location.id != "snap_data") locations.push_back(std::move(location));
  OrphanLeftoverPlanner planner(paths, locations, now);
  planner.setLinuxFolders(folders);
  planner.setSeenApps(SeenApps(SeenApps::pathFor(*paths)).load());
  // Without PATH the search path stays empty, and programFolders() then rests on the AppImage
  // folders.
  if (const char* search = std::getenv("PATH")) planner.setProgramSearchPath(search);
  return planner;
}

std::vector<std::string> OrphanLeftoverPlanner::programFolders() const {
  std::vector<std::string> folders;
  if (linuxFolders_) folders = linuxFolders_->appImageRoots;
  // A folder that is both an AppImage folder and on the search path is listed once, in its first
  // position.
  for (std::string& folder : searchPathFoldersInHome(programSearchPath_, home()))
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  return folders;
}

bool OrphanLeftoverPlanner::isPlatformIdentifier(std::string_view key) {
  for (std::string_view prefix : {"org.freedesktop.", "org.gtk."})
    if (key.substr(0, prefix.size()) == prefix) return true;
  // A runtime matches whole or up to a dot: "org.gnome.platform.locale" belongs to the system,
  // "org.gnome.platformer" does not. The key must already be lower-cased.
  for (std::string_view runtime : {"org.gnome.platform", "org.gnome.sdk", "org.kde.platform", "org.kde.sdk"})
    if (key.substr(0, runtime.size()) == runtime && (key.size() == runtime.size() || key[runtime.size()] == '.'))
      return true;
  return false;
}

bool OrphanLeftoverPlanner::isProtected(const std::string& path) const {
  return !policy_->protection().allows(path, ProtectionUse::leftovers);
}

const std::unordered_set<std::string>& OrphanLeftoverPlanner::appEvidenceLocationIds() {
  static const std::unordered_set<std::string> ids = {"flatpak_data", "autostart", "menu_entry"};
  return ids;
}

RegisteredApps::RegisteredApps(AppFolders folders) : linux_(std::move(folders)) {}

bool RegisteredApps::linuxRegistered(const std::string& identifier) const {
  // The identifier becomes part of a path. An empty one or ".." would name an existing folder,
  // such as "<installation>/app/", and make the app look registered; a slash would lead elsewhere.
  if (identifier.empty() || identifier.find('/') != std::string::npos || identifier == "." || identifier == ".." ||
      identifier.find('\0') != std::string::npos)
    return false;
  std::vector<std::string> entryFolders = linux_.systemEntries;
  entryFolders.push_back(linux_.snapEntries);
  // An app folder settles the answer at once; otherwise the installation's exported menu entries
  // join the folders searched below.
  for (const std::string& installation : {linux_.flatpakUser, linux_.flatpakSystem}) {
    if (installation.empty()) continue;
    if (std::optional<FileStatus> app = statPath(installation + "/app/" + identifier); app && app->isDirectory())
      return true;
    entryFolders.push_back(installation + "/exports/share/applications");
  }
  for (const std::string& folder : entryFolders)
    if (!folder.empty() && statPath(folder + "/" + identifier + ".desktop")) return true;
  return false;
}

bool RegisteredApps::isRegistered(const std::string& identifier) {
  return linuxRegistered(identifier);
}

OrphanLeftoverPlan planForSweep(const OrphanLeftoverPlanner& planner, const std::string& planNonce,
                                RegisteredApps& registry) {
  // The empty stop token can never be triggered, so this walk runs to its end. The check borrows
  // `registry`, which must live until plan() returns.
  return planner.plan(planNonce, std::nullopt, true, {},
                      [&registry](const std::string& identifier) { return registry.isRegistered(identifier); });
}

OrphanLeftoverPlan planForApps(const OrphanLeftoverPlanner& planner, const std::string& planNonce, std::stop_token stop,
                               RegisteredApps& registry) {
  return planner.plan(planNonce, std::nullopt, true, std::move(stop),
                      [&registry](const std::string& identifier) { return registry.isRegistered(identifier); });
}

}  // namespace bm
