#include "apps/OrphanLeftoverPlanner.h"

#include <algorithm>
#include <array>

#include "apps/LeftoverTables.h"
#include "fs/PathPolicy.h"
#include "platform/ApplicationDirectory.h"
#include "platform/Unicode.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

// Leftovers in these two vault folders may be offered: they are where apps
// keep their own data.
bool isOfferedVaultFolder(const std::string& relative) {
  return relative == "Library/Application Support" || relative == "Library/Containers";
}

constexpr std::array<std::string_view, 8> kLibraryMarkers = {
    ".photoslibrary", ".photolibrary", ".aplibrary", ".migratedaplibrary",
    ".lrcat",         ".lrdata",       ".cocatalog", ".sparsebundle",
};

// Compared with their letters as they are.
constexpr std::array<std::string_view, 7> kSecretMarkers = {
    ".ssh", ".gnupg", "Keychain", "credentials", "secrets", ".env", "id_rsa",
};

}  // namespace

OrphanLeftoverPlanner::OrphanLeftoverPlanner(std::string home, std::vector<std::string> applicationRoots,
                                             const std::vector<LeftoverLocation>& locations, Date now)
    : home_(std::move(home)), applicationRoots_(std::move(applicationRoots)), now_(now), policy_(HomePaths{home_, {}}) {
  for (const LeftoverLocation& location : locations)
    if (auto rule = OrphanLocationRule::fromLocation(location, home_)) rules_.push_back(std::move(*rule));
  for (const std::string& relative : vaultProtectedDirectories())
    if (!isOfferedVaultFolder(relative)) foldedVaultDirectories_.push_back(foldedForComparison(home_ + "/" + relative));
}

OrphanLeftoverPlanner OrphanLeftoverPlanner::makeDefault(const AppFolders& folders, Date now) {
  return OrphanLeftoverPlanner(folders.home,
                               {folders.applications, folders.homeApplications(), folders.systemApplications},
                               leftoverLocations(), now);
}

bool OrphanLeftoverPlanner::isProtected(const std::string& path) const {
  if (policy_.isProtectedPath(path, true)) return true;
  const std::string folded = foldedForComparison(path);
  for (const std::string& folder : foldedVaultDirectories_)
    if (pathIsWithin(folded, folder)) return true;
  for (std::string_view marker : kLibraryMarkers)
    if (folded.find(marker) != std::string::npos) return true;
  const std::string composed = containsNonASCII(path) ? precomposed(path) : path;
  for (std::string_view marker : kSecretMarkers)
    if (composed.find(marker) != std::string::npos) return true;
  return false;
}

const std::unordered_set<std::string>& OrphanLeftoverPlanner::appEvidenceLocationIds() {
  static const std::unordered_set<std::string> ids = {
      "preferences", "preferences_byhost",  "synced_preferences", "saved_state",
      "containers",  "application_scripts", "http_storages",      "webkit",
      "cookies",
  };
  return ids;
}

RegisteredApps::RegisteredApps(std::vector<std::string> applicationFolders, std::vector<std::string> trashFolders)
    : folders_(std::move(applicationFolders)), trashFolders_(std::move(trashFolders)) {}

const std::vector<std::string>& RegisteredApps::pathsFor(const std::string& bundleIdentifier) {
  if (!paths_) {
    paths_.emplace();
    for (const BundleInfo& bundle : ApplicationDirectory(folders_).bundles())
      if (!bundle.bundleIdentifier.empty()) (*paths_)[lowercased(bundle.bundleIdentifier)].push_back(bundle.path);
  }
  static const std::vector<std::string> none;
  auto found = paths_->find(lowercased(bundleIdentifier));
  return found == paths_->end() ? none : found->second;
}

bool RegisteredApps::isRegistered(const std::string& bundleIdentifier) {
  return !pathsFor(bundleIdentifier).empty();
}

bool RegisteredApps::isRegisteredOutsideTrash(const std::string& bundleIdentifier) {
  for (const std::string& path : pathsFor(bundleIdentifier)) {
    const std::string folded = foldedForComparison(path);
    const bool inTrash = std::any_of(trashFolders_.begin(), trashFolders_.end(), [&](const std::string& trash) {
      return pathIsWithin(folded, foldedForComparison(trash));
    });
    if (!inTrash) return true;
  }
  return false;
}

OrphanLeftoverPlan planForSweep(const OrphanLeftoverPlanner& planner, const std::string& planNonce,
                                RegisteredApps& registry) {
  return planner.plan(planNonce, std::nullopt, true, {},
                      [&registry](const std::string& identifier) { return registry.isRegistered(identifier); });
}

OrphanLeftoverPlan planForApps(const OrphanLeftoverPlanner& planner, const std::string& planNonce, std::stop_token stop,
                               RegisteredApps& registry) {
  return planner.plan(planNonce, std::nullopt, true, std::move(stop), [&registry](const std::string& identifier) {
    return registry.isRegisteredOutsideTrash(identifier);
  });
}

}  // namespace bm
