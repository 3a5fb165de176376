#include "vault/VaultPolicy.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "base/CleanerError.h"
#include "base/HomePath.h"
#include "fs/ParallelWalk.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/Trash.h"
#include "platform/Unicode.h"
#include "vault/ClassifiedItems.h"
#include "vault/Nonce.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

// Where the entries of the folder of `rules` (its folded path set) are
// looked at for markers of personal content; `parent`: the fast rules of
// the folder holding it, whose path begins its own.
void findPersonalMarkers(VaultPolicy::EntryRules& rules, const VaultPolicy::EntryRules* parent) {
  if (parent && parent->personalPath) {
    rules.personalPath = true;
    rules.personalMarkers = 0;
    return;
  }
  const size_t from = parent ? parent->personalMarkers : 0;
  rules.personalPath = holdsPersonalContentMarkerBelow(rules.folded, from);
  // Read only below a folder whose path holds no marker, and that path was
  // just looked through: a marker can only begin in its last bytes.
  rules.personalMarkers = rules.personalPath ? 0 : personalContentMarkerStart(rules.folded, rules.folded.size());
}

}  // namespace

VaultPolicy::VaultPolicy(std::shared_ptr<const PathPolicy> paths, std::vector<std::string> systemRoots,
                         VCSIgnoreCheck vcsIgnore, int64_t walkEntryLimit, DatalessPredicate dataless)
    : VaultPolicy(paths->home(), paths, std::move(systemRoots), std::move(vcsIgnore), walkEntryLimit, dataless) {}

VaultPolicy::VaultPolicy(std::string home, std::shared_ptr<const PathPolicy> paths,
                         std::vector<std::string> systemRoots, VCSIgnoreCheck vcsIgnore, int64_t walkEntryLimit,
                         DatalessPredicate dataless)
    : paths_(std::move(paths)),
      home_(std::move(home)),
      systemRoots_(std::move(systemRoots)),
      vcsIgnore_(std::move(vcsIgnore)),
      foldedHome_(foldedPath(home_)),
      walkEntryLimit_(walkEntryLimit),
      dataless_(dataless) {
  for (const std::string& root : systemRoots_) {
    foldedSystemRoots_.push_back(foldedPath(root));
    // A home inside a system root (/var/home/<user> on image-based systems)
    // is the granted root itself: what lies in it is judged by its own rules.
    const std::string& folded = foldedSystemRoots_.back();
    if (foldedHome_ != "/" && foldedHome_ != folded && pathIsWithin(foldedHome_, folded)) homeBelowSystemRoot_ = true;
  }
}

VaultPolicy VaultPolicy::defaultPolicy(std::shared_ptr<const PathPolicy> paths) {
  return VaultPolicy(std::move(paths), systemFolders(), VCSIgnoreCheck::live());
}

std::optional<Refusal> VaultPolicy::placeDenyReason(const std::string& path, std::string_view folded) const {
  if (!homeBelowSystemRoot_ || !pathIsWithin(folded, foldedHome_))
    for (const std::string& root : foldedSystemRoots_)
      if (pathIsWithin(folded, root)) return RefusalKind::systemPath;
  if (const std::optional<ProtectionReason> reason =
          paths_->protection().judgeFolded(path, folded, ProtectionUse::vault))
    return Refusal(*reason);
  return std::nullopt;
}

std::optional<Refusal> VaultPolicy::denyReasonForPath(const std::string& path) const {
  return placeDenyReason(path, foldedPath(path));
}

bool VaultPolicy::meetsHomeBelowSystemRoot(std::string_view folded) const {
  return homeBelowSystemRoot_ && (pathIsWithin(folded, foldedHome_) || pathIsWithin(foldedHome_, folded));
}

bool VaultPolicy::namesRefusedIn(EntryRules& rules, const std::string& folder, bool allowed) const {
  // The home is judged by its own rules, not by the system folder it lies
  // in: what the folder above it holds is judged whole.
  if (homeBelowSystemRoot_ && foldedHome_.size() > rules.folded.size() + 1 && foldedHome_.starts_with(rules.folded) &&
      foldedHome_[rules.folded.size()] == '/' && foldedHome_.find('/', rules.folded.size() + 1) == std::string::npos)
    return false;
  std::optional<Protection::EntryNames> names = paths_->protection().entryNames(folder, ProtectionUse::vault, allowed);
  if (!names) return false;
  rules.names = std::move(*names);
  rules.plain = rules.names.plain() &&
                !(homeBelowSystemRoot_ && foldedHome_ != rules.folded && pathIsWithin(foldedHome_, rules.folded));
  // A system folder's parent holds it as an entry; below the home's, none
  // lies (nor above the home when it lies in one).
  if (!homeBelowSystemRoot_ || !pathIsWithin(rules.folded, foldedHome_))
    for (const std::string& root : foldedSystemRoots_) {
      const size_t slash = root.rfind('/');
      if (slash != std::string::npos && std::string_view(root).substr(0, slash) == rules.folded)
        rules.names.refuseFolded(std::string_view(root).substr(slash + 1));
    }
  for (const std::string& root : foldedSystemRoots_)
    if (rules.plain && root != rules.folded && pathIsWithin(root, rules.folded)) rules.plain = false;
  return true;
}

VaultPolicy::EntryRules VaultPolicy::entryRules(const std::string& folder) const {
  EntryRules rules;
  if (folder.empty() || folder.back() == '/' || containsNonASCII(folder)) return rules;
  rules.folded = foldedPath(folder);
  if (const std::optional<Refusal> refusal = placeDenyReason(folder, rules.folded)) {
    // Only what stays whole is refused for its exact path; every other rule
    // refuses what lies below the folder too, but for the home inside a
    // system folder, judged by its own rules.
    if (refusal->place == ProtectionReason::staysWhole || pathIsWithin(foldedHome_, rules.folded)) return rules;
    rules.refusesAll = true;
  } else if (!namesRefusedIn(rules, folder, true)) {
    return rules;
  }
  rules.fast = true;
  findPersonalMarkers(rules, nullptr);
  return rules;
}

VaultPolicy::EntryRules VaultPolicy::childRules(const EntryRules& parent, const std::string& child, bool denied,
                                                const std::string& folded) const {
  if (!parent.fast || folded.empty() || (denied && !parent.refusesAll) || meetsHomeBelowSystemRoot(folded))
    return entryRules(child);
  EntryRules rules;
  rules.folded = folded;
  if (parent.refusesAll) {
    rules.refusesAll = true;
  } else if (parent.plain) {
    // Nothing below the parent is refused for its place: neither below
    // this folder, which its name did not refuse.
    rules.names = parent.names;
    rules.plain = true;
  } else if (!namesRefusedIn(rules, child, true)) {
    return entryRules(child);
  }
  rules.fast = true;
  findPersonalMarkers(rules, &parent);
  return rules;
}

VaultPolicy::EntryRules VaultPolicy::childRules(const EntryRules& parent, const std::string& child, bool denied,
                                                const EntryName& name) const {
  std::string folded;
  if (parent.fast) {
    folded.reserve(parent.folded.size() + 1 + name.folded().size());
    folded.append(parent.folded).append(1, '/').append(name.folded());
  }
  return childRules(parent, child, denied, folded);
}

std::optional<bool> VaultPolicy::judgeName(const EntryRules& rules, std::string_view name, EntryName& entry) const {
  // NAME_MAX: no entry's name is longer.
  if (!rules.fast || name.empty() || name.size() > sizeof entry.text_ - 1) return std::nullopt;
  // ASCII folds byte by byte.
  char* out = entry.text_;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    *out++ = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  entry.size_ = name.size();
  const bool denied = rules.refusesAll || rules.names.refuses(name, entry.folded());
  // The vault's names refuse every name that names secrets.
  entry.namesNoSecret_ = !denied;
  return denied;
}

bool VaultPolicy::namesPersonalContent(const EntryRules& rules, const EntryName& entry) {
  // A marker in the entry's path either stands in its folder's path and
  // the "/" after it, or in its name: only "/databases/" holds a "/".
  return rules.personalPath || isPersonalContentName(entry.folded(), entry.namesNoSecret_);
}

bool VaultPolicy::deniesEntry(const EntryRules& rules, const std::string& child, std::string_view name,
                              std::string& folded) const {
  EntryName entry;
  std::optional<bool> denied;
  if (child.size() == rules.folded.size() + 1 + name.size()) denied = judgeName(rules, name, entry);
  if (!denied) {
    folded.clear();
    return denyReasonForPath(child).has_value();
  }
  folded.assign(rules.folded);
  folded += '/';
  folded += entry.folded();
  return *denied;
}

std::string VaultPolicy::expandTilde(const std::string& path) const {
  return expandedHomePath(path, home_);
}

VaultPlan VaultPolicy::makePlan(const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                                const VaultMeterRef& meter, const MeasuredFolders* measured) const {
  raiseOpenFileLimit();
  VaultPlan plan;
  plan.planNonce = makeNonce();
  std::vector<std::string> expandedRoots;
  for (const std::string& root : roots) expandedRoots.push_back(expandTilde(root));
  if (expandedRoots.empty()) expandedRoots = {home_};

  ClassifiedItems classified(paths.size());
  RepositoryMarkers markers;
  std::atomic<bool> stopped = false;
  auto worker = [&] {
    try {
      while (std::optional<size_t> index = classified.take()) {
        VaultPlanItem item =
            checkPath(expandTilde(paths[*index]), expandedRoots, plan.planNonce, meter, measured, &markers);
        classified.store(*index, std::move(item));
        if (meter) meter->finishItem();
      }
    } catch (const CleanerError& error) {
      if (!error.isCancellation()) throw;
      stopped = true;
    }
  };
  const size_t workers = std::clamp<size_t>(paths.size(), 1, 4);
  std::vector<std::thread> helpers;
  for (size_t i = 1; i < workers; ++i) {
    try {
      helpers.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // fewer threads; the cursor still hands out every path
    }
  }
  worker();
  for (std::thread& helper : helpers) helper.join();
  if (stopped) throw CleanerError::operationCancelled();
  plan.items = classified.collect();
  return plan;
}

std::map<std::string, Refusal> VaultPolicy::refusals(const std::vector<std::string>& paths,
                                                     const std::string& grantedRoot) const {
  std::map<std::string, Refusal> refused;
  if (paths.empty()) return refused;
  for (const VaultPlanItem& item : makePlan(paths, {grantedRoot}, VaultMeterRef{}).items)
    if (item.denied) refused[item.requestedPath] = *item.denied;
  return refused;
}

}  // namespace bm
