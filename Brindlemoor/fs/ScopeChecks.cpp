/*
 * Decides whether a path may be worked on, answering by returning or by throwing.
 * checkProtectedOrOutOfHome is the shared first step: it normalises the path and refuses what is
 * out of bounds. classifyPathScope and validateAppDataPath both call it and judge the normalised
 * path it returns, the first by cache names and locations, the second by the policy's list of
 * places. The first two refuse with a ScopeRefusedError that carries a record, the last adds plain
 * safety violations of its own.
 */
#include "fs/ScopeChecks.h"

#include <optional>
#include <string_view>
#include <vector>

#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/OwnedMockRoots.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "fs/Protection.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

// Folders that hold caches, by name.
constexpr std::string_view kCacheFolderNames[] = {
    "caches",
    "cache",
    "cachestorage",
    "cache2",
    "startupcache",
    "tmp",
    "temp",
    "_cacache",
    "cacheddata",
    "gpucache",
    "shadercache",
    "grshadercache",
    "computecache",
    "code cache",
    "persistentcache",
    "appcache",
    "depotcache",
    ".pnpm-store",
    ".pub-cache",
    "media cache",
    "media cache files",
    "media_cache",
    "htmlcache",
    ".cache",
    "cachedextensionvsixs",
    ".dropbox.cache",
    "http-cache",
    "v3-cache",
    // Chromium's and Electron's GPU and download caches.
    "dawncache",
    "dawngraphitecache",
    "dawnwebgpucache",
    "graphitedawncache",
    "component_crx_cache",
    "extensions_crx_cache",
    "safe browsing",
    "cachedconfigurations",
    "cachedprofilesdata",
    ".winetrickscache",
    ".ccache",
    // Chromium's and Electron's crash dumps waiting to be sent.
    "crash reports",
    "crashpad",
    // Service workers' scripts, fetched again from their sites.
    "scriptcache",
};

// Matched as runs of whole neighbouring components at any depth and, unlike the folder names
// above, with case respected. "go/pkg/mod" matches "work/go/pkg/mod/x" but not "go/pkg/module"; a
// single name such as "SODA" matches any folder called exactly that.
constexpr std::string_view kKnownCacheLocations[] = {
    "pnpm/store",
    "install/cache",
    "wrapper/dists",
    ".m2/repository",
    ".nuget/packages",
    "miniconda3/pkgs",
    "anaconda3/pkgs",
    ".conda/pkgs",
    ".cargo/registry/src",
    ".cargo/git/checkouts",
    ".ollama/models",
    ".thumbnails",
    ".local/share/baloo",
    ".xsession-errors.old",
    ".local/share/xorg",
    ".config/Code/logs",
    ".config/Code - Insiders/logs",
    ".config/Code - OSS/logs",
    ".config/VSCodium/logs",
    ".config/Cursor/logs",
    ".config/Windsurf/logs",
    ".config/Windsurf - Next/logs",
    ".config/Kiro/logs",
    ".config/Trae/logs",
    ".config/Trae CN/logs",
    ".config/Void/logs",
    ".config/Positron/logs",
    ".config/Antigravity/logs",
    ".zoom/logs",
    ".lmstudio/models",
    "go/pkg/mod",
    ".npm/_npx",
    ".cargo/registry/index",
    ".cargo/git/db",
    ".rustup/downloads",
    ".codex/log",
    ".zoom/data/ConfAvatar",
    ".purple/icons",
    ".recoll/xapiandb",
    ".kodi/userdata/Thumbnails",
    "retroarch/thumbnails",
    "tdata/emoji",
    ".node-gyp",
    ".electron-gyp",
    ".android/build-cache",
    ".sdkman/archives",
    ".cabal/packages",
    ".opam/download-cache",
    ".arduino15/staging",
    ".claude/shell-snapshots",
    ".claude/statsig",
    // What the Chromium-based browsers download for their on-device features.
    "OptGuideOnDeviceModel",
    "optimization_guide_model_store",
    "OptimizationGuidePredictionModels",
    "OnDeviceHeadSuggestModel",
    "screen_ai",
    "SODA",
    "SODALanguagePacks",
    "WasmTtsEngine",
    "TranslateKit",
    // The VS Code family's logs in its Flatpaks' folders.
    "config/Code/logs",
    "config/VSCodium/logs",
    "config/Code - OSS/logs",
    ".config/PearAI/logs",
    ".config/Qoder/logs",
    // Cover art, pictures and map tiles that players and map apps fetch.
    "Clementine/networkcache",
    "Clementine/albumcovers",
    "strawberry/albumcovers",
    "lollypop/store",
    "kasts/images",
    "marble/maps",
    ".viking-maps",
    "heroic/images-cache",
    "heroic/store_cache",
    // Coding assistants' indexes, models and downloaded helpers.
    ".continue/index",
    ".tabby/models",
    ".codeium/bin",
};

// Tries the run at each start that leaves room for it: in {work, go, pkg, mod, x} the run {go,
// pkg, mod} fails at 0 and matches at 1. An empty run has to be refused first, as it would
// otherwise match everywhere.
bool containsRun(const std::vector<std::string_view>& haystack, const std::vector<std::string_view>& run) {
  if (run.empty() || run.size() > haystack.size()) return false;
  for (size_t start = 0; start + run.size() <= haystack.size(); ++start) {
    size_t k = 0;
    while (k < run.size() && haystack[start + k] == run[k]) ++k;
    if (k == run.size()) return true;
  }
  return false;
}

const char* logText(ScopeRefusal::Kind kind) {
  switch (kind) {
    case ScopeRefusal::Kind::protectedOrOutOfHome:
      return "Protected or out-of-home path: ";
    case ScopeRefusal::Kind::notACache:
      return "Path is not a recognized cache: ";
  }
  return "";
}

}  // namespace

// The base class is initialised before the member, so the message has read the path by the time
// the record is moved from.
ScopeRefusedError::ScopeRefusedError(ScopeRefusal refusal)
    : CleanerError(CleanerError::safetyViolation(logText(refusal.kind) + refusal.path)), refusal_(std::move(refusal)) {}

std::string checkProtectedOrOutOfHome(const PathPolicy& policy, const std::string& path) {
  std::string p = policy.normalizeUserPath(path);
  const std::string& home = policy.home();
  const std::optional<std::string> mockRoot = ownedMockRootContaining(p);
  // A mock root replaces only the need to lie in the home folder; the protection and trash rules
  // hold for paths in either.
  if (p == home || (!pathIsWithin(p, home) && !mockRoot) || policy.isProtectedPath(p, true) ||
      policy.isTrashFolderOrAncestor(p))
    throw ScopeRefusedError({ScopeRefusal::Kind::protectedOrOutOfHome, p});
  // These two throw errors of their own rather than a ScopeRefusedError, so a caller that catches
  // only that type will miss them.
  if (mockRoot) verifyOwnedMockRoot(*mockRoot);
  CoreFileSystem::refuseSymlink(p);
  return p;
}

void classifyPathScope(const PathPolicy& policy, const std::string& path) {
  std::string p = checkProtectedOrOutOfHome(policy, path);
  const std::string& home = policy.home();
  // Cache names and locations are read below the home folder, or below the
  // owned mock root that stands in for it.
  std::string_view relative;
  if (pathIsWithin(p, home)) {
    // The home folder itself was refused above, so a slash follows the prefix: for the home
    // "/home/me", "/home/me/.cache/x" leaves ".cache/x".
    relative = std::string_view(p).substr(home.size() + 1);
  } else {
    const std::optional<std::string> root = ownedMockRootContaining(p);
    if (!root) throw CleanerError::safetyViolation("Unrecognized path scope");
    // The mock root itself gets an empty view, because a substr starting one past its end would
    // throw std::out_of_range.
    relative = p == *root ? std::string_view() : std::string_view(p).substr(root->size() + 1);
  }
  std::vector<std::string_view> pieces = pathComponents(relative);
  for (std::string_view piece : pieces) {
    // The table is compared with lowercased text, so its entries must be written in lower case.
    // One matching component at any level is enough: "app/GPUCache/x" passes through "gpucache",
    // while "mycache" equals no entry.
    std::string lowered = lowercased(piece);
    for (std::string_view name : kCacheFolderNames)
      if (lowered == name) return;
  }
  for (std::string_view location : kKnownCacheLocations)
    if (containsRun(pieces, pathComponents(location))) return;
  throw ScopeRefusedError({ScopeRefusal::Kind::notACache, p});
}

void validateAppDataPath(const PathPolicy& policy, const std::string& path) {
  std::string p = checkProtectedOrOutOfHome(policy, path);
  // Worded once because each refusal below uses the same text.
  const std::string refusal = "Not a specific app path under a folder where apps keep their data: " + p;
  const Protection& judge = policy.protection();
  // `held` is the leftover root that holds the path, and its `itself` flag marks the path as being
  // that root, which must stay.
  const std::optional<Protection::Holding> held = judge.placeHolding(p, {PlaceUse::leftoverRoot});
  if (held && held->itself) throw CleanerError::safetyViolation(refusal);
  // What the desktop and every app share there is never one app's own.
  const size_t slash = p.rfind('/');
  // Shared names are judged only directly below a leftover root, so the parent is looked up and
  // has to be such a root itself. The last name is folded before the comparison.
  const std::optional<Protection::Holding> parent =
      judge.placeHolding(std::string_view(p).substr(0, slash), {PlaceUse::leftoverRoot});
  if (parent && parent->itself && isSharedFolderName(foldedForComparison(p.substr(slash + 1))))
    throw CleanerError::safetyViolation(refusal);
  // The folder must be one where apps keep their data as the disk writes it.
  if (held && held->sameText) return;
  // Reached when no leftover root holds the path, or when one does but not with the same text.
  throw CleanerError::safetyViolation(refusal);
}

}  // namespace bm
