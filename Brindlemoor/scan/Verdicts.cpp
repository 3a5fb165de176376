#include "scan/Verdicts.h"

#include <algorithm>

#include "fs/LinuxProtectedFolders.h"
#include "fs/PathPolicy.h"
#include "platform/UserDirectories.h"
#include "vault/VaultRules.h"

namespace bm {

namespace {

const std::vector<std::string>& markerFragments() {
  static const std::vector<std::string> fragments = {
      ".photoslibrary", ".photolibrary", ".aplibrary", ".migratedaplibrary", ".lrcat",      ".lrdata", ".cocatalog",
      ".sparsebundle",  ".ssh",          ".gnupg",     "keychain",           "credentials", "secrets", ".env",
      "id_rsa"};
  return fragments;
}

std::string lowercased(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

bool isAtOrBelow(std::string_view path, std::string_view folder) {
  if (folder.empty()) return false;
  if (path == folder) return true;
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

bool matchesEntry(std::string_view rest, std::string_view entry) {
  return rest == entry ||
         (rest.size() > entry.size() && rest.substr(0, entry.size()) == entry && rest[entry.size()] == '/');
}

// "/.Trash-1000" as a whole component, at the end or followed by "/".
bool containsPerDeviceTrash(std::string_view path) {
  constexpr std::string_view marker = "/.Trash-";
  for (size_t at = path.find(marker); at != std::string_view::npos; at = path.find(marker, at + 1)) {
    size_t end = at + marker.size();
    size_t digits = end;
    while (digits < path.size() && path[digits] >= '0' && path[digits] <= '9') ++digits;
    if (digits > end && (digits == path.size() || path[digits] == '/')) return true;
  }
  return false;
}

// The folders strictly below `home`, relative to it.
std::vector<std::string> relativeBelow(const std::vector<std::string>& folders, const std::string& home) {
  std::vector<std::string> relative;
  for (const std::string& folder : folders)
    if (folder.size() > home.size() + 1 && folder.compare(0, home.size(), home) == 0 && folder[home.size()] == '/')
      relative.push_back(folder.substr(home.size() + 1));
  return relative;
}

}  // namespace

HomeContext HomeContext::of(const HomePaths& paths) {
  const std::string& home = paths.home;
  HomeContext made;
  made.home = home;
  made.homeTrash = paths.trash;
  made.extraPersonalFolders = relativeBelow(linuxUserFolders(home), home);
  const std::string trash = normalisedHomeTrash(paths);
  std::vector<std::string> ancestors;
  for (const std::string& folder : trashFoldersAndAncestors(home, trash))
    if (!pathIsWithin(folder, trash)) ancestors.push_back(folder);
  made.trashAncestors = relativeBelow(ancestors, home);
  return made;
}

const HomeContext& HomeContext::system() {
  static const HomeContext context = of(HomePaths::ofProcess());
  return context;
}

bool containsAny(const std::vector<std::string>& fragments, std::string_view text) {
  return std::any_of(fragments.begin(), fragments.end(),
                     [&](const std::string& fragment) { return text.find(fragment) != std::string_view::npos; });
}

bool isTrashPath(std::string_view path, const HomeContext& context) {
  constexpr std::string_view trashSuffix = "/.Trash";
  if (path.find("/.Trash/") != std::string_view::npos) return true;
  if (path.size() >= trashSuffix.size() && path.substr(path.size() - trashSuffix.size()) == trashSuffix) return true;
  return containsPerDeviceTrash(path) || isAtOrBelow(path, context.homeTrash);
}

bool isPersonalDataPath(std::string_view path, const HomeContext& context) {
  if (containsAny(markerFragments(), lowercased(path))) return true;
  const std::string& home = context.home;
  if (path.size() <= home.size() || path.substr(0, home.size()) != home || path[home.size()] != '/') return false;
  const std::string_view rest = path.substr(home.size() + 1);
  auto listed = [rest](const std::vector<std::string>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [rest](const std::string& entry) { return matchesEntry(rest, entry); });
  };
  // The vault's fixed list, then the shared Linux additions.
  if (listed(vaultProtectedDirectories()) || listed(linuxSecretStores()) || listed(context.extraPersonalFolders))
    return true;
  return std::find(context.trashAncestors.begin(), context.trashAncestors.end(), rest) != context.trashAncestors.end();
}

BMVerdict displayVerdict(std::string_view path, bool catalogued, std::optional<RiskLevel> risk, bool isUserData,
                         const HomeContext& context) {
  if (isTrashPath(path, context)) return BMVerdict::yoursAlready;
  if (isPersonalDataPath(path, context)) return BMVerdict::protectedItem;
  if (!isUserData && catalogued) return risk == RiskLevel::safe ? BMVerdict::rebuilds : BMVerdict::redownload;
  return BMVerdict::yours;
}

std::vector<std::string> parseXdgUserDirectories(std::string_view fileText, std::string_view home) {
  const std::string homeText(home);
  return relativeBelow(parseUserDirectories(fileText, homeText), homeText);
}

BMVerdict displayVerdict(const Finding& finding) {
  return displayVerdict(finding.url, finding.verdict == CatalogVerdict::catalogued, finding.risk, finding.isUserData);
}

bool isPersonalDataPath(const Finding& finding) {
  return isPersonalDataPath(finding.url);
}

std::string_view verdictWords(BMVerdict verdict) {
  switch (verdict) {
    case BMVerdict::rebuilds:
      return "Rebuilds itself";
    case BMVerdict::redownload:
      return "Will re-download";
    case BMVerdict::yours:
      return "Yours \u2014 look first";
    case BMVerdict::yoursAlready:
      return "Yours already";
    case BMVerdict::protectedItem:
      return "Protected";
  }
  return {};
}

}  // namespace bm
