/*
 * Turns a path, plus what the catalogue says of it, into the verdict shown to the user.
 * displayVerdict asks its questions in a fixed order and the first answer wins: Trash, the vault's
 * refusal, the catalogue, then the known place. HomeContext carries the home, its Trash and the
 * vault's rules that those questions need, so one context serves a whole list of findings. Paths
 * are compared as text, without touching the disk, so a link or a ".." is not resolved here.
 */
#include "scan/Verdicts.h"

#include <algorithm>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/Home.h"
#include "platform/UserDirectories.h"
#include "vault/VaultRules.h"

namespace bm {

namespace {

// Folds only A to Z, whatever the locale; the bytes of a multi-byte UTF-8 letter pass through
// unchanged.
std::string lowercased(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

bool isAtOrBelow(std::string_view path, std::string_view folder) {
  // An empty folder would otherwise match every absolute path, since each has "/" at index 0.
  if (folder.empty()) return false;
  if (path == folder) return true;
  // The "/" after the prefix keeps siblings apart: "/a/Trash2" is not below "/a/Trash".
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

// "/.Trash-1000" as a whole component, at the end or followed by "/".
bool containsPerDeviceTrash(std::string_view path) {
  constexpr std::string_view marker = "/.Trash-";
  // A failed match moves on by one character, so "/.Trash-old/.Trash-1000" is still found at its
  // second component.
  for (size_t at = path.find(marker); at != std::string_view::npos; at = path.find(marker, at + 1)) {
    size_t end = at + marker.size();
    size_t digits = end;
    while (digits < path.size() && path[digits] >= '0' && path[digits] <= '9') ++digits;
    // At least one digit must follow the marker, and nothing else up to the next "/": "/.Trash-"
    // and "/.Trash-10x" both fail.
    if (digits > end && (digits == path.size() || path[digits] == '/')) return true;
  }
  return false;
}

// The folders strictly below `home`, relative to it.
std::vector<std::string> relativeBelow(const std::vector<std::string>& folders, const std::string& home) {
  // With home "/home/ann" (9 characters), "/home/ann/Music" has "/" at index 9 and yields "Music";
  // "/home/anna/Music" has "a" there and is dropped, as is the home itself.
  std::vector<std::string> relative;
  for (const std::string& folder : folders)
    if (folder.size() > home.size() + 1 && folder.compare(0, home.size(), home) == 0 && folder[home.size()] == '/')
      relative.push_back(folder.substr(home.size() + 1));
  return relative;
}

// Trailing slashes are dropped first, so "/x/.git/" gives ".git"; "/" alone gives an empty name.
std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The policy is read and shared into `paths` before it is moved into the vault; after the move the
// pointer is null, so the vault has to come last.
HomeContext HomeContext::of(std::shared_ptr<const PathPolicy> policy) {
  HomeContext made;
  made.home = policy->home();
  made.homeTrash = policy->paths().trash;
  made.paths = policy;
  made.vault = std::make_shared<const VaultPolicy>(std::move(policy), systemFolders(), VCSIgnoreCheck{});
  return made;
}

HomeContext HomeContext::of(const HomePaths& paths) {
  return of(std::make_shared<const PathPolicy>(paths));
}

bool containsAny(const std::vector<std::string>& fragments, std::string_view text) {
  return std::any_of(fragments.begin(), fragments.end(),
                     [&](const std::string& fragment) { return text.find(fragment) != std::string_view::npos; });
}

bool isTrashPath(std::string_view path, const HomeContext& context) {
  return isTrashPath(path, context.homeTrash);
}

bool isTrashPath(std::string_view path, std::string_view homeTrash) {
  constexpr std::string_view trashSuffix = "/.Trash";
  if (path.find("/.Trash/") != std::string_view::npos) return true;
  // The Trash folder itself has no "/" after its name, so the search above misses it.
  if (path.size() >= trashSuffix.size() && path.substr(path.size() - trashSuffix.size()) == trashSuffix) return true;
  return containsPerDeviceTrash(path) || isAtOrBelow(path, homeTrash);
}

bool isPersonalDataPath(std::string_view path, const HomeContext& context) {
  // This test comes before the vault is asked, so its answer for the home folder never counts.
  if (path == context.home) return false;
  return context.vault->denyReasonForPath(std::string(path)).has_value();
}

// The order of the tests decides: whole-path matches come first, then the item's own name, then
// the wide prefixes. ".config/tool/.git" is therefore repositoryHistory and not appData, and
// ".local/share/flatpak" is named before the ".local/share/" prefix can claim it.
std::optional<KnownPlace> knownPlace(std::string_view path, std::string_view home) {
  // A path outside the home keeps its full text, so name tests such as "node_modules" still work
  // for it.
  std::string_view relative = path;
  if (path.size() > home.size() && path.substr(0, home.size()) == home && path[home.size()] == '/')
    relative = path.substr(home.size() + 1);
  const std::string lower = lowercased(relative);
  const std::string name = lowercased(lastComponent(path));
  auto startsWith = [&lower](std::string_view prefix) { return std::string_view(lower).starts_with(prefix); };

  if (relative == "Downloads") return KnownPlace::downloads;
  for (const ProtectedPlace& own : protectedPlaces())
    if (own.has(PlaceUse::userFolder) && relative == own.relative) return KnownPlace::ownFiles;
  if (relative == ".var" || relative == ".var/app") return KnownPlace::flatpakAppsFolder;
  if (relative == "snap") return KnownPlace::snapAppsFolder;
  if (relative == ".local/share/flatpak") return KnownPlace::flatpakInstallation;
  if (relative == ".config") return KnownPlace::settingsFolder;
  if (relative == ".local" || relative == ".local/share") return KnownPlace::dataFolder;
  if (relative == ".local/state") return KnownPlace::stateFolder;
  // Where AppImages are kept, and one kept there.
  for (const std::string& folder : appImageFolderNames()) {
    if (relative == folder) return KnownPlace::appImageFolder;
    // Only a direct child of the folder counts, because a second "/" rules the path out. `name` is
    // already lowercased, so "Tool.AppImage" matches.
    if (relative.size() > folder.size() + 1 && relative.starts_with(folder) && relative[folder.size()] == '/' &&
        relative.find('/', folder.size() + 1) == std::string_view::npos && name.ends_with(".appimage"))
      return KnownPlace::appImage;
  }
  if (name == "node_modules") return KnownPlace::packageDependencies;
  if (name == ".git") return KnownPlace::repositoryHistory;
  // A Library folder another system left in the home holds no cache of a
  // program that runs here.
  if (startsWith(".cache/") || name == ".cache" || (name == "caches" && !startsWith("library/")))
    return KnownPlace::cacheFolder;
  // A Flatpak's or a snap's own folder, and one app's folder in the XDG ones.
  if (startsWith(".var/app/") || startsWith("snap/")) return KnownPlace::appContainer;
  if (startsWith(".config/") || startsWith(".local/share/")) return KnownPlace::appData;
  return std::nullopt;
}

std::optional<BMVerdict> promisedVerdict(KnownPlace place) {
  switch (place) {
    case KnownPlace::packageDependencies:
      return BMVerdict::redownload;
    case KnownPlace::cacheFolder:
      return BMVerdict::rebuilds;
    // The other places promise nothing, so displayVerdict falls through to yours for them.
    default:
      return std::nullopt;
  }
}

BMVerdict verdictOf(std::optional<ComesBack> comesBack) {
  // A catalogued item that declares nothing gets the cautious answer.
  if (!comesBack) return BMVerdict::yours;
  switch (*comesBack) {
    case ComesBack::rebuildsHere:
      return BMVerdict::rebuilds;
    case ComesBack::downloadsAgain:
      return BMVerdict::redownload;
    case ComesBack::goneForGood:
      break;
  }
  return BMVerdict::yours;
}

BMVerdict displayVerdict(std::string_view path, bool catalogued, std::optional<ComesBack> comesBack, bool isUserData,
                         const HomeContext& context) {
  if (isTrashPath(path, context)) return BMVerdict::yoursAlready;
  if (isPersonalDataPath(path, context)) return BMVerdict::protectedItem;
  // This returns for catalogued items even when the answer is yours, so a known place cannot
  // soften goneForGood into rebuilds. User data skips the catalogue but can still get a known
  // place's promise: a "node_modules" folder the vault does not refuse ends as redownload.
  if (!isUserData && catalogued) return verdictOf(comesBack);
  // The explanation of a known place is shown whatever else is known, so the
  // verdict keeps its promise.
  if (std::optional<KnownPlace> place = knownPlace(path, context.home))
    if (std::optional<BMVerdict> promised = promisedVerdict(*place)) return *promised;
  return BMVerdict::yours;
}

std::vector<std::string> parseXdgUserDirectories(std::string_view fileText, std::string_view home) {
  const std::string homeText(home);
  return relativeBelow(parseUserDirectories(fileText, homeText), homeText);
}

BMVerdict displayVerdict(const Finding& finding, const HomeContext& context) {
  return displayVerdict(finding.url, finding.verdict == CatalogVerdict::catalogued, finding.comesBack,
                        finding.isUserData, context);
}

bool isPersonalDataPath(const Finding& finding, const HomeContext& context) {
  return isPersonalDataPath(finding.url, context);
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
  // Reached only by a value outside the enum; a new verdict needs its own case or it shows as
  // empty text.
  return {};
}

}  // namespace bm
