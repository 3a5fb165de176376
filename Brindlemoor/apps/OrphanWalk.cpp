
/*
 * Plans which leftovers of removed apps to offer, and checks planned entries again before a move.
 * A Walk scans the installed apps, collects matching names from each rule's folder under a
 * lower-cased identifier, then judges one identifier at a time: either the whole app is refused,
 * or its items are measured and grouped. Names recorded for vanished AppImages must be noted
 * before the folders are listed and confirmed afterwards, before judging. validate runs a new plan
 * narrowed to the entries' apps and compares the results by path. A stop request ends either one
 * with an exception, not a partial result.
 */
#include <algorithm>
#include <map>
#include <unordered_map>

#include "apps/InstalledBundleCatalog.h"
#include "apps/LinuxApps.h"
#include "apps/LinuxLeftovers.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "apps/RecordedNames.h"
#include "apps/VerifiedFolder.h"
#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/ParallelWalk.h"
#include "fs/ProtectedPlaces.h"
#include "platform/AppId.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

// One day: 24 × 3600 seconds.
constexpr double kRecentSeconds = 86400;

using Found = OrphanLeftoverPlanner::Found;

OrphanRefusedEntry refusedEntry(const Found& found, OrphanRefusal reason) {
  return {found.path, found.identifier, found.rule.location.id, reason};
}

OrphanRefusedEntry refusedEntry(const OrphanLeftoverEntry& entry, OrphanRefusal reason) {
  return {entry.path, entry.appId, entry.locationId, reason};
}

// Good for one run: its members gather state across the rules, and run moves the plan out at the
// end. It keeps references to the planner, the nonce, the filter and the registration check, so
// those must outlive it.
class Walk {
 public:
  Walk(const OrphanLeftoverPlanner& planner, const std::string& nonce,
       const std::optional<std::unordered_set<std::string>>& only, bool requireEvidence, std::stop_token stop,
       const RegistrationCheck& isRegistered)
      : planner_(planner),
        nonce_(nonce),
        only_(only),
        requireEvidence_(requireEvidence),
        stop_(std::move(stop)),
        isRegistered_(isRegistered) {}

  OrphanLeftoverPlan run() {
    raiseOpenFileLimit();
    const InstalledBundleCatalog catalog = scanInstalledApps(planner_.linuxFolders().value_or(AppFolders{}), stop_);
    // Must come before collect, which looks names up in `goneNames_`.
    noteGoneApps(catalog);
    plan_.planNonce = nonce_;
    plan_.warnings = catalog.notes;
    plan_.warnings.insert(plan_.warnings.end(), catalog.warnings.begin(), catalog.warnings.end());
    // Notes are shown among the warnings but do not make the index incomplete; a single catalog
    // warning does, and judge then refuses the apps it would otherwise have measured.
    plan_.installedAppIndexComplete = catalog.warnings.empty();

    for (const OrphanLocationRule& rule : planner_.rules()) collect(rule);
    // Needs the finds of all rules, and must drop the doubtful ones before judge turns them into
    // groups.
    confirmRecordedNames();

    // With now at 1,000,000 s the cutoff is 913,600 s. A change at exactly that time is not
    // recent, one just after it is.
    const FileTimestamp cutoff = fileTimestampFromDate(planner_.now().addingSeconds(-kRecentSeconds));
    for (auto& [key, founds] : byKey_) judge(key, founds, catalog, cutoff);

    std::stable_sort(plan_.groups.begin(), plan_.groups.end(),
                     [](const OrphanLeftoverGroup& a, const OrphanLeftoverGroup& b) {
                       // Largest first; groups of equal size fall back to the identifier, so the
                       // order does not vary between runs.
                       if (a.totalBytes != b.totalBytes) return a.totalBytes > b.totalBytes;
                       return precomposed(a.appId) < precomposed(b.appId);
                     });
    // `plan_` is a member, so without the move it would be copied.
    return std::move(plan_);
  }

 private:
  bool stopped() const { return stop_.stop_requested(); }
  void checkStop() const {
    if (stopped()) throw CleanerError::operationCancelled();
  }

  // The file names of the AppImages the user's menu entries start.
  std::unordered_set<std::string> startedPrograms() const {
    std::unordered_set<std::string> names;
    if (!planner_.linuxFolders()) return names;
    for (const IntegrationEntry& entry : userIntegrationEntries(planner_.linuxFolders()->userEntries()))
      if (std::optional<FileStatus> status = statPath(entry.program); status && status->isRegular())
        names.insert(entry.program.substr(entry.program.rfind('/') + 1));
    return names;
  }

  // Whether a recorded AppImage is still somewhere a user keeps programs:
  // where it was, under its name in a program folder, or started by a menu
  // entry under its name. One moved from ~/.local/bin to ~/bin is not gone.
  bool stillPresent(const SeenApp& seen, const std::vector<std::string>& folders,
                    const std::unordered_set<std::string>& started) const {
    if (std::optional<FileStatus> status = statPath(seen.path); status && status->isRegular()) return true;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name. A
    // path ending in a slash gives an empty name, which matches nothing.
    const std::string name = seen.path.substr(seen.path.rfind('/') + 1);
    if (name.empty()) return false;
    if (started.count(name)) return true;
    for (const std::string& folder : folders)
      if (std::optional<FileStatus> status = statPath(folder + "/" + name); status && status->isRegular()) return true;
    return false;
  }

  // The AppImages Brindlemoor saw that are found nowhere, and whose names no
  // installed app has: their names, folded, lead to their identifiers. A
  // name many programs share never does.
  void noteGoneApps(const InstalledBundleCatalog& catalog) {
    if (planner_.seenApps().empty()) return;
    const std::vector<std::string> folders = planner_.programFolders();
    const std::unordered_set<std::string> started = startedPrograms();
    for (const SeenApp& seen : planner_.seenApps()) {
      if (stillPresent(seen, folders, started)) continue;
      if (catalog.identifiers.count(lowercased(seen.identifier))) continue;
      std::vector<std::string> folded;
      bool stillNamed = false;
      for (const std::string& name : seen.names) {
        std::string each = foldedForComparison(name);
        // Names below are compared with single folder entries, which cannot contain a slash.
        if (each.empty() || each.find('/') != std::string::npos || isSharedFolderName(each)) continue;
        stillNamed = stillNamed || catalog.names.count(each) > 0;
        folded.push_back(std::move(each));
      }
      // One name still in use by an installed app drops all names of this AppImage, not just that
      // one.
      if (stillNamed) continue;
      // emplace keeps what is there, so when two vanished apps share a name, the one earlier in
      // seenApps gets it.
      for (std::string& name : folded) goneNames_.emplace(std::move(name), seen.identifier);
    }
  }

  // A folder found by a recorded name stays its AppImage's only when a closer
  // look finds that AppImage nowhere in the home and nothing installed that
  // answers to the name too (a desktop service, a package's program). Looked
  // at only once such folders exist.
  void confirmRecordedNames() {
    std::unordered_set<std::string> keys;
    std::unordered_set<std::string> names;
    for (const auto& [key, founds] : byKey_)
      for (const Found& found : founds)
        if (found.match == OrphanMatch::recordedName) {
          keys.insert(key);
          names.insert(foldedForComparison(found.name));
        }
    // Spares the search of the home and the look at installed software below when no folder was
    // matched by a recorded name.
    if (keys.empty()) return;
    std::vector<const SeenApp*> apps;
    for (const SeenApp& seen : planner_.seenApps())
      if (keys.count(lowercased(seen.identifier))) apps.push_back(&seen);
    std::unordered_set<std::string> present;
    // The result holds indexes into `apps`, not into seenApps.
    for (size_t index : appImagesStillInHome(planner_.home(), apps, stop_))
      present.insert(lowercased(apps[index]->identifier));
    const std::unordered_set<std::string> answered =
        namesInstalledSoftwareAnswersTo(planner_.linuxFolders().value_or(AppFolders{}), names, stop_);
    for (auto it = byKey_.begin(); it != byKey_.end();) {
      // Only finds made by a recorded name can be dropped here; those whose name carries the
      // identifier stay under the same key.
      std::erase_if(it->second, [&](const Found& found) {
        return found.match == OrphanMatch::recordedName &&
               (present.count(it->first) || answered.count(foldedForComparison(found.name)));
      });
      if (!it->second.empty()) {
        ++it;
        continue;
      }
      // Done before the erase below, which invalidates `it`. Removing emptied keys keeps each list
      // in `byKey_` non-empty, and refusalOfKey relies on that when it calls front().
      evidencedKeys_.erase(it->first);
      it = byKey_.erase(it);
    }
  }

  // Recorded names are matched only in these four locations; elsewhere a name has to carry an
  // identifier itself.
  static bool isNamedLocation(const std::string& id) {
    return id == "config" || id == "data" || id == "cache" || id == "state";
  }

  // The XDG folder an XDG variable leads out of the home, or onto it, that
  // the rule's folder lies in: nothing there is one app's leftovers.
  std::optional<std::string> unsearchedFolder(const OrphanLocationRule& rule) const {
    const std::string& home = planner_.home();
    for (const XdgBase& base : planner_.paths().paths().xdg) {
      // A base folder strictly inside the home is fine; one that is the home itself, or lies
      // outside it, goes on to the next test.
      if (base.folder != home && pathIsWithin(base.folder, home)) continue;
      // The closing slash keeps a base such as ".config" from matching a template under
      // ".config-old".
      if (rule.location.templatePath.starts_with("~/" + base.relative + "/")) return base.folder;
    }
    // Catches a rule folder that is the home or lies outside it for some other reason than a base
    // folder.
    if (rule.directory == home || !pathIsWithin(rule.directory, home)) return rule.directory;
    return std::nullopt;
  }

  void collect(const OrphanLocationRule& rule) {
    checkStop();
    if (std::optional<std::string> folder = unsearchedFolder(rule)) {
      // Several rules can lie in the same folder, so the warning is given once per folder.
      if (unsearched_.insert(*folder).second)
        plan_.warnings.push_back(
            "Not searched for leftovers: " + *folder +
            (*folder == planner_.home() ? " is your home folder itself" : " is outside your home folder"));
      return;
    }
    ChildOpen folder = openDirectoryByComponents(rule.directory);
    switch (folder.kind) {
      case ChildOpen::Kind::opened:
        break;
      // A location that does not exist is ordinary and gives no warning, unlike the cases below.
      case ChildOpen::Kind::notFound:
        return;
      case ChildOpen::Kind::isLink:
      case ChildOpen::Kind::notDirectory:
        plan_.warnings.push_back("Not a plain folder, skipped: " + rule.directory);
        return;
      case ChildOpen::Kind::failed:
        plan_.warnings.push_back("Could not read " + rule.directory + ": " + systemErrorText(folder.error));
        return;
    }
    std::vector<std::string> names;
    try {
      names = listSortedNames(folder.fd.get(), rule.directory, stop_);
    } catch (const std::exception& error) {
      folder.fd.reset();
      CoreFileSystem::throwIfCancelled(error, stop_);
      plan_.warnings.push_back("Could not list " + rule.directory + ": " + error.what());
      return;
    }
    for (const std::string& name : names) {
      // An identifier in the name goes first; a recorded name is tried only when there is none.
      std::optional<std::string> identifier = rule.identifierFromName(name);
      bool named = false;
      if (!identifier && isNamedLocation(rule.location.id) && !goneNames_.empty()) {
        auto gone = goneNames_.find(foldedForComparison(name));
        if (gone != goneNames_.end()) {
          identifier = gone->second;
          named = true;
        }
      }
      if (!identifier) continue;
      std::string key = lowercased(*identifier);
      // A recorded name shows that the app was once seen here, so judge asks for no further
      // evidence for this key.
      if (named) evidencedKeys_.insert(key);
      // The filter holds lower-cased identifiers, as validate builds it, so it is compared with
      // the key and not with the spelling found.
      if (only_ && !only_->count(key)) continue;
      std::string path = rule.directory + "/" + name;
      // When two rules list the same folder, the first one to reach a path keeps it, and its
      // location goes into the entry.
      if (!seenPaths_.insert(path).second) continue;
      byKey_[std::move(key)].push_back(Found{rule, std::move(*identifier), name, std::move(path),
                                             named ? OrphanMatch::recordedName : OrphanMatch::identifier});
    }
  }

  // Decides for the whole app before anything is measured. The first reason that fits wins, so
  // more specific ones come before the incomplete index.
  std::optional<OrphanRefusal> refusalOfKey(const std::string& key, const std::vector<Found>& founds,
                                            const InstalledBundleCatalog& catalog) const {
    if (OrphanLeftoverPlanner::isPlatformIdentifier(key)) return OrphanRefusal::platformIdentifier;
    // Brindlemoor's own login item is no leftover even when it runs from a
    // build folder, where no menu entry registers it.
    if (catalog.identifiers.count(key) || key == lowercased(kAppId)) return OrphanRefusal::installedApp;
    if (auto prefix = vendorPrefix(key); prefix && catalog.vendorPrefixes.count(*prefix))
      return OrphanRefusal::sameVendorInstalled;
    // Without a check to call this step is skipped. The check gets the spelling found in the first
    // name, not the lower-cased key.
    if (isRegistered_ && isRegistered_(founds.front().identifier)) return OrphanRefusal::registeredApp;
    // If the scan missed something, an app's absence from the catalog does not prove that it was
    // removed.
    if (!catalog.warnings.empty()) return OrphanRefusal::appIndexIncomplete;
    return std::nullopt;
  }

  // Each find ends up in exactly one place: in the app's group or among the refusals.
  void judge(const std::string& key, const std::vector<Found>& founds, const InstalledBundleCatalog& catalog,
             const FileTimestamp& cutoff) {
    checkStop();
    if (auto reason = refusalOfKey(key, founds, catalog)) {
      for (const Found& found : founds) plan_.refused.push_back(refusedEntry(found, *reason));
      return;
    }
    std::vector<OrphanLeftoverEntry> entries;
    bool recent = false;
    for (const Found& found : founds) {
      OrphanMeasurement measured = planner_.measure(found, nonce_, stop_);
      // A refused item counts as well: a fresh change in one folder holds back the app's other
      // items too.
      if (measured.lastChanged && *measured.lastChanged > cutoff) recent = true;
      if (measured.entry)
        entries.push_back(std::move(*measured.entry));
      else
        plan_.refused.push_back(refusedEntry(found, measured.refusal));
    }
    // Nothing is left to offer, and each find already has its own refusal.
    if (entries.empty()) return;
    // Items refused while being measured keep their own reason; only the measured ones get this
    // one.
    if (recent) return refuseAll(entries, OrphanRefusal::recentlyModified);
    const auto& evidence = OrphanLeftoverPlanner::appEvidenceLocationIds();
    // One item in an evidence location is enough for the whole app, and so is a recorded name.
    if (requireEvidence_ && !evidencedKeys_.count(key) &&
        std::none_of(entries.begin(), entries.end(),
                     [&](const OrphanLeftoverEntry& entry) { return evidence.count(entry.locationId) > 0; }))
      return refuseAll(entries, OrphanRefusal::noAppEvidence);

    OrphanLeftoverGroup group;
    group.appId = entries.front().appId;
    std::vector<FileTimestamp> changes;
    for (const OrphanLeftoverEntry& entry : entries) {
      group.totalBytes = saturatingAdd(group.totalBytes, entry.physicalBytes);
      group.mayHoldUserData = group.mayHoldUserData || entry.mayHoldUserData;
      changes.push_back(entry.lastChanged);
    }
    // Cannot be empty: `entries` has at least one element here, and each one added a time.
    group.lastChanged = *latestFileTimestamp(changes);
    group.entries = std::move(entries);
    plan_.totalBytes = saturatingAdd(plan_.totalBytes, group.totalBytes);
    plan_.groups.push_back(std::move(group));
  }

  void refuseAll(const std::vector<OrphanLeftoverEntry>& entries, OrphanRefusal reason) {
    for (const OrphanLeftoverEntry& entry : entries) plan_.refused.push_back(refusedEntry(entry, reason));
  }

  const OrphanLeftoverPlanner& planner_;
  const std::string& nonce_;
  const std::optional<std::unordered_set<std::string>>& only_;
  const bool requireEvidence_;
  const std::stop_token stop_;
  const RegistrationCheck& isRegistered_;
  std::map<std::string, std::vector<Found>> byKey_;  // keys in string order (byte order)
  std::unordered_set<std::string> seenPaths_;
  std::unordered_map<std::string, std::string> goneNames_;  // folded name → identifier
  std::unordered_set<std::string> unsearched_;              // folders said to be left out
  std::unordered_set<std::string> evidencedKeys_;
  OrphanLeftoverPlan plan_;
};

}  // namespace

// The Walk is a temporary that lives until run returns, so the references it keeps to these
// arguments stay valid.
OrphanLeftoverPlan OrphanLeftoverPlanner::plan(const std::string& planNonce,
                                               const std::optional<std::unordered_set<std::string>>& only,
                                               bool requireEvidence, std::stop_token stop,
                                               const RegistrationCheck& isRegistered) const {
  return Walk(*this, planNonce, only, requireEvidence, std::move(stop), isRegistered).run();
}

// Each entry handed in comes back either approved or refused. Those with another nonce are refused
// first, without touching the disk.
OrphanValidation OrphanLeftoverPlanner::validate(const std::vector<OrphanLeftoverEntry>& entries,
                                                 const std::string& planNonce, std::stop_token stop,
                                                 const RegistrationCheck& isRegistered) const {
  OrphanValidation validation;
  std::vector<const OrphanLeftoverEntry*> current;
  for (const OrphanLeftoverEntry& entry : entries) {
    if (entry.planNonce == planNonce)
      current.push_back(&entry);
    else
      validation.refused.push_back(refusedEntry(entry, OrphanRefusal::stalePlan));
  }
  // Spares the scan of the installed apps when no entry belongs to this plan.
  if (current.empty()) return validation;

  std::unordered_set<std::string> only;
  for (const OrphanLeftoverEntry* entry : current) only.insert(lowercased(entry->appId));
  // The filter names apps, not paths, so an app's other leftovers are measured again too, and a
  // recent change in one of them refuses the entry as well. Evidence is not asked for this time.
  const OrphanLeftoverPlan fresh = plan(planNonce, only, false, std::move(stop), isRegistered);

  // Points into `fresh`, which therefore has to live until the comparison below is done.
  // `seenPaths_` lets a path into a plan only once, so emplace drops nothing.
  std::unordered_map<std::string, const OrphanLeftoverEntry*> freshEntries;
  for (const OrphanLeftoverGroup& group : fresh.groups)
    for (const OrphanLeftoverEntry& entry : group.entries) freshEntries.emplace(entry.path, &entry);
  std::unordered_map<std::string, OrphanRefusal> freshRefusals;
  for (const OrphanRefusedEntry& refused : fresh.refused) freshRefusals.emplace(refused.path, refused.reason);

  for (const OrphanLeftoverEntry* entry : current) {
    std::optional<OrphanRefusal> reason;
    auto refusedNow = freshRefusals.find(entry->path);
    auto seenNow = freshEntries.find(entry->path);
    // A refusal from the new run goes first and keeps its reason, so an app installed again since
    // the plan shows as installedApp and not as notFound.
    if (refusedNow != freshRefusals.end()) {
      reason = refusedNow->second;
    } else if (seenNow == freshEntries.end() || seenNow->second->locationId != entry->locationId ||
               lowercased(seenNow->second->appId) != lowercased(entry->appId)) {
      reason = OrphanRefusal::notFound;
    } else if (seenNow->second->identity != entry->identity || seenNow->second->isDirectory != entry->isDirectory) {
      reason = OrphanRefusal::identityChanged;
    } else if (seenNow->second->contentFingerprint != entry->contentFingerprint ||
               seenNow->second->physicalBytes != entry->physicalBytes) {
      reason = OrphanRefusal::contentsChanged;
    }
    if (reason)
      validation.refused.push_back(refusedEntry(*entry, *reason));
    else
      validation.approved.push_back(*entry);
  }
  return validation;
}

}  // namespace bm
