#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "apps/AppFolders.h"
#include "apps/OrphanLeftoverRecords.h"
#include "apps/OrphanLocationRule.h"
#include "apps/SeenApps.h"
#include "fs/PathPolicy.h"
#include "platform/CloneAttributes.h"
#include "platform/Date.h"

namespace bm {

// Whether the system still knows an app under an app ID.
using RegistrationCheck = std::function<bool(const std::string& appId)>;

// Finds what removed apps left in the home: one rule per leftover
// location, candidates named after an identifier no installed app has,
// measured with a fingerprint, grouped per app, and checked again right
// before a move. Every run is synchronous on the caller's thread; a stop
// that can be requested ends it with CleanerError OperationCancelled and no
// result.
class OrphanLeftoverPlanner {
 public:
  // One candidate the walk found.
  struct Found {
    OrphanLocationRule rule;
    std::string identifier;  // as it stands in the name
    std::string name;
    std::string path;  // rule directory + "/" + name
    OrphanMatch match = OrphanMatch::identifier;
  };

  // For the home of `paths`, judged by that policy.
  OrphanLeftoverPlanner(std::shared_ptr<const PathPolicy> paths, const std::vector<LeftoverLocation>& locations,
                        Date now);

  // The planner of every caller: the home of `paths` (the folders' own),
  // their Linux apps, the Linux locations, and the AppImages Brindlemoor saw
  // (seen-apps.json).
  static OrphanLeftoverPlanner makeDefault(const AppFolders& folders, std::shared_ptr<const PathPolicy> paths,
                                           Date now);

  // The Linux apps count as installed too (their ids, entries and names).
  void setLinuxFolders(AppFolders folders) { linuxFolders_ = std::move(folders); }
  // AppImages Brindlemoor once listed: once one is gone and no installed app
  // has any of its names, the settings, data, cache and state folders named
  // after it are its leftovers (the record is the evidence).
  void setSeenApps(std::vector<SeenApp> seen) { seenApps_ = std::move(seen); }
  const std::vector<SeenApp>& seenApps() const { return seenApps_; }
  // The files refused as placeholders of a cloud provider (none by default).
  void setDataless(DatalessPredicate dataless) { dataless_ = dataless; }
  const DatalessPredicate& dataless() const { return dataless_; }
  // The user's program search path (a PATH list): a recorded AppImage found
  // in one of its folders inside the home is not gone.
  void setProgramSearchPath(std::string searchPath) { programSearchPath_ = std::move(searchPath); }
  // Where a user keeps programs: the AppImage folders and each folder of the
  // program search path strictly inside the home.
  std::vector<std::string> programFolders() const;
  const std::optional<AppFolders>& linuxFolders() const { return linuxFolders_; }

  const std::string& home() const { return policy_->home(); }
  const PathPolicy& paths() const { return *policy_; }
  const std::vector<OrphanLocationRule>& rules() const { return rules_; }
  Date now() const { return now_; }

  // The walk. `only` (lower-cased identifiers) restricts it; with
  // `requireEvidence` a group must have an entry in a location that proves
  // the app ran.
  OrphanLeftoverPlan plan(const std::string& planNonce, const std::optional<std::unordered_set<std::string>>& only,
                          bool requireEvidence, std::stop_token stop, const RegistrationCheck& isRegistered) const;

  // Splits planned entries into those that may move now (unchanged, same
  // plan) and those that must stay, by a fresh walk of their apps.
  OrphanValidation validate(const std::vector<OrphanLeftoverEntry>& entries, const std::string& planNonce,
                            std::stop_token stop, const RegistrationCheck& isRegistered) const;

  // Measures one candidate, or refuses it.
  OrphanMeasurement measure(const Found& found, const std::string& planNonce, std::stop_token stop = {}) const;

  // Whether the planner may never offer the path or anything holding it.
  bool isProtected(const std::string& path) const;

  // The locations whose entries prove that an app existed.
  static const std::unordered_set<std::string>& appEvidenceLocationIds();
  // Identifiers that belong to the system, never to a removed app
  // (the Flatpak runtimes and desktop platforms); lower-cased.
  static bool isPlatformIdentifier(std::string_view lowercasedKey);

 private:
  std::shared_ptr<const PathPolicy> policy_;
  std::vector<OrphanLocationRule> rules_;
  Date now_;
  std::optional<AppFolders> linuxFolders_;
  std::vector<SeenApp> seenApps_;
  DatalessPredicate dataless_;
  std::string programSearchPath_;
};

// The registry of installed apps: a Flatpak app/<id> folder in either
// installation, or an <id>.desktop in the system's, the snaps' or either
// Flatpak installation's entry folders (never in a Trash, so the Sweep, the
// companion and the Apps page ask the same).
class RegisteredApps {
 public:
  explicit RegisteredApps(AppFolders folders);
  bool isRegistered(const std::string& identifier);

 private:
  bool linuxRegistered(const std::string& identifier) const;
  AppFolders linux_;
};

// The three walks of the callers, each with a fresh nonce.
// The Sweep: never stopped; an app registered anywhere counts.
OrphanLeftoverPlan planForSweep(const OrphanLeftoverPlanner& planner, const std::string& planNonce,
                                RegisteredApps& registry);
// The companion and the Apps page: stopped through `stop`; only apps
// registered outside a Trash count.
OrphanLeftoverPlan planForApps(const OrphanLeftoverPlanner& planner, const std::string& planNonce, std::stop_token stop,
                               RegisteredApps& registry);

}  // namespace bm
