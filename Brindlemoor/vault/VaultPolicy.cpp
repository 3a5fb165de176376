#include "vault/VaultPolicy.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "base/HomePath.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/Trash.h"
#include "platform/Unicode.h"
#include "vault/ClassifiedItems.h"
#include "vault/Nonce.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

constexpr std::array<std::string_view, 4> keyFilePrefixes = {"id_rsa", "id_dsa", "id_ecdsa", "id_ed25519"};
constexpr std::array<std::string_view, 6> secretSuffixes = {".pem", ".p12",      ".key",
                                                            ".pfx", ".keychain", ".keychain-db"};

const std::unordered_set<std::string_view>& secretComponentNames() {
  static const std::unordered_set<std::string_view> set = {
      ".ssh",    ".gnupg",          ".aws",      ".env",       ".envrc", ".netrc", ".npmrc",
      ".pypirc", ".password-store", ".electrum", "wallet.dat",
  };
  return set;
}

const std::unordered_set<std::string_view>& secretComponentWords() {
  static const std::unordered_set<std::string_view> set = {"keychain", "keychains", "credentials", "secrets"};
  return set;
}

bool hasSecretName(std::string_view component) {
  if (secretComponentNames().count(component)) return true;
  if (component.starts_with(".env.") || component.ends_with(".env")) return true;
  for (std::string_view prefix : keyFilePrefixes)
    if (component.starts_with(prefix)) return true;
  for (std::string_view suffix : secretSuffixes)
    if (component.ends_with(suffix)) return true;
  if (!containsNonASCII(component)) {
    // The runs of letters and digits textWords gives, without a list.
    auto wordByte = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    for (size_t at = 0; at < component.size();) {
      if (!wordByte(component[at])) {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < component.size() && wordByte(component[end])) ++end;
      if (secretComponentWords().count(component.substr(at, end - at))) return true;
      at = end;
    }
    return false;
  }
  for (std::string_view word : textWords(component, true))
    if (secretComponentWords().count(word)) return true;
  return false;
}

// Planning may hold up to 256 folder descriptors per worker.
void raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 4096);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);  // best effort: the walks close what they open either way
}

}  // namespace

VaultPolicy::VaultPolicy(std::shared_ptr<const PathPolicy> paths, std::vector<std::string> systemRoots,
                         VCSIgnoreCheck vcsIgnore)
    : VaultPolicy(paths->home(), paths->paths().trash, paths, std::move(systemRoots), std::move(vcsIgnore)) {}

VaultPolicy::VaultPolicy(std::string home, const std::string& trash, std::shared_ptr<const PathPolicy> paths,
                         std::vector<std::string> systemRoots, VCSIgnoreCheck vcsIgnore)
    : paths_(std::move(paths)),
      home_(std::move(home)),
      systemRoots_(std::move(systemRoots)),
      vcsIgnore_(std::move(vcsIgnore)),
      foldedHome_(foldedPath(home_)),
      foldedTrash_(foldedPath(trash)) {
  for (const std::string& root : systemRoots_) {
    foldedSystemRoots_.push_back(foldedPath(root));
    // A home inside a system root (/var/home/<user> on image-based systems)
    // is the granted root itself: what lies in it is judged by its own rules.
    const std::string& folded = foldedSystemRoots_.back();
    if (foldedHome_ != "/" && foldedHome_ != folded && pathIsWithin(foldedHome_, folded)) homeBelowSystemRoot_ = true;
  }
  for (const std::string& relative : vaultProtectedDirectories())
    foldedProtectedDirectories_.push_back({foldedPath(home_ + "/" + relative), relative});
}

VaultPolicy VaultPolicy::defaultPolicy(std::shared_ptr<const PathPolicy> paths) {
  return VaultPolicy(std::move(paths), vaultSystemRoots(), VCSIgnoreCheck::live());
}

namespace {

bool hasLibraryMarker(std::string_view folded) {
  for (const std::string& marker : libraryMarkers())
    if (folded.find(marker) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::optional<VaultDenyReason> VaultPolicy::placeDenyReason(const std::string& path, std::string_view folded) const {
  if (!homeBelowSystemRoot_ || !pathIsWithin(folded, foldedHome_))
    for (const std::string& root : foldedSystemRoots_)
      if (pathIsWithin(folded, root)) return VaultDenyReason::systemPath;
  if (folded == foldedHome_) return VaultDenyReason::protectedUserDir;
  for (const ProtectedDirectory& directory : foldedProtectedDirectories_)
    if (pathIsWithin(folded, directory.path))
      return isCloudProtectedDirectory(directory.relative) ? VaultDenyReason::cloudStorage
                                                           : VaultDenyReason::protectedUserDir;
  // The user's XDG folders and secret stores, the folders that stay whole
  // (the Trash with its parents among them), and what lies in the Trash when
  // it is not below .local/share.
  if (paths_->isProtectedPath(path, false) || paths_->staysWhole(path) || pathIsWithin(folded, foldedTrash_))
    return VaultDenyReason::protectedUserDir;
  return std::nullopt;
}

std::optional<VaultDenyReason> VaultPolicy::denyReasonForPath(const std::string& path) const {
  const std::string folded = foldedPath(path);
  if (auto reason = placeDenyReason(path, folded)) return reason;
  if (hasLibraryMarker(folded)) return VaultDenyReason::photosLibraryInternal;
  for (std::string_view piece : pathComponents(path)) {
    const std::string component = foldedPath(piece);
    if (hasSecretName(component)) return VaultDenyReason::protectedUserDir;
  }
  return std::nullopt;
}

VaultPolicy::EntryRules VaultPolicy::entryRules(const std::string& folder) const {
  EntryRules rules;
  // Library markers and secret names hold no "/": below a folder that no
  // rule refuses, only an entry's own name can bring them in. The place
  // rules still see the whole path.
  if (containsNonASCII(folder) || denyReasonForPath(folder)) return rules;
  rules.folded = foldedPath(folder);
  rules.fast = true;
  rules.sensitiveMarkers = sensitiveMarkerStart(rules.folded);
  return rules;
}

bool VaultPolicy::deniesEntry(const EntryRules& rules, const std::string& child, std::string_view name,
                              std::string& folded) const {
  if (!rules.fast || containsNonASCII(name) || child.size() != rules.folded.size() + 1 + name.size()) {
    folded.clear();
    return denyReasonForPath(child).has_value();
  }
  // ASCII folds byte by byte: the folder's folded path, "/" and the name.
  folded.assign(rules.folded);
  folded += '/';
  const size_t start = folded.size();
  folded += name;
  for (size_t i = start; i < folded.size(); ++i)
    if (folded[i] >= 'A' && folded[i] <= 'Z') folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
  const std::string_view foldedName = std::string_view(folded).substr(start);
  return placeDenyReason(child, folded) || hasLibraryMarker(foldedName) || hasSecretName(foldedName);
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
  if (expandedRoots.empty()) expandedRoots = {home_, "/Applications"};

  ClassifiedItems classified(paths.size());
  auto worker = [&] {
    while (std::optional<size_t> index = classified.take()) {
      VaultPlanItem item = checkPath(expandTilde(paths[*index]), expandedRoots, plan.planNonce, meter, measured);
      classified.store(*index, std::move(item));
      if (meter) meter->finishItem();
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
  plan.items = classified.collect();
  return plan;
}

std::map<std::string, VaultDenyReason> VaultPolicy::refusals(const std::vector<std::string>& paths,
                                                             const std::string& grantedRoot) const {
  std::map<std::string, VaultDenyReason> refused;
  if (paths.empty()) return refused;
  for (const VaultPlanItem& item : makePlan(paths, {grantedRoot}, VaultMeterRef{}).items)
    if (item.denied) refused[item.requestedPath] = *item.denied;
  return refused;
}

}  // namespace bm
