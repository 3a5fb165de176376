#include "fs/Protection.h"

#include <algorithm>
#include <cstring>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr unsigned bit(PlaceUse use) {
  return static_cast<unsigned>(use);
}

// The rows each use refuses at or below.
unsigned usesAsked(ProtectionUse use) {
  switch (use) {
    case ProtectionUse::core:
      return bit(PlaceUse::core);
    case ProtectionUse::vault:
      return bit(PlaceUse::core) | bit(PlaceUse::vault);
    case ProtectionUse::duplicates:
      return bit(PlaceUse::duplicatesExclusion);
    case ProtectionUse::assistant:
      return bit(PlaceUse::core) | bit(PlaceUse::assistantHidden);
    case ProtectionUse::leftovers:
      return bit(PlaceUse::core) | bit(PlaceUse::vault);
    case ProtectionUse::userFolders:
      return bit(PlaceUse::userFolder);
    case ProtectionUse::move:
      return bit(PlaceUse::core);
  }
  return 0;
}

bool namesCount(ProtectionUse use) {
  return use == ProtectionUse::core || use == ProtectionUse::vault || use == ProtectionUse::assistant ||
         use == ProtectionUse::leftovers || use == ProtectionUse::move;
}

bool wholeCounts(ProtectionUse use) {
  return use == ProtectionUse::vault || use == ProtectionUse::leftovers || use == ProtectionUse::move;
}

bool insideHomeOnly(ProtectionUse use) {
  return use == ProtectionUse::leftovers || use == ProtectionUse::move;
}

// Whether `path` equals `folder` or lies below it, the boundary at "/".
bool within(std::string_view path, std::string_view folder) {
  return path.size() >= folder.size() && std::memcmp(path.data(), folder.data(), folder.size()) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
}

bool strictlyBelow(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && within(path, folder);
}

// Whether the components of `path` from `from` on (at a "/") begin with
// those of `pattern`, a "*" standing for any one name; with `exact`, there
// are no more.
bool matchesComponents(std::string_view path, std::string_view pattern, size_t from, bool exact) {
  size_t p = from;
  size_t q = from;
  while (q < pattern.size()) {
    // Both stand at a "/".
    if (p >= path.size() || path[p] != '/') return false;
    size_t patternEnd = pattern.find('/', q + 1);
    if (patternEnd == std::string_view::npos) patternEnd = pattern.size();
    size_t pathEnd = path.find('/', p + 1);
    if (pathEnd == std::string_view::npos) pathEnd = path.size();
    const std::string_view want = pattern.substr(q + 1, patternEnd - q - 1);
    const std::string_view name = path.substr(p + 1, pathEnd - p - 1);
    if (name.empty() || (want != "*" && want != name)) return false;
    p = pathEnd;
    q = patternEnd;
  }
  return exact ? p == path.size() : p == path.size() || path[p] == '/';
}

// Whether some path `pattern` stands for (its "*" components from
// `wildFrom` on any one name) lies strictly below `folder`.
bool patternBelow(std::string_view folder, std::string_view pattern, size_t wildFrom) {
  if (folder.size() <= wildFrom) return strictlyBelow(pattern.substr(0, wildFrom), folder) || within(pattern, folder);
  if (std::memcmp(folder.data(), pattern.data(), wildFrom) != 0) return false;
  size_t p = wildFrom;
  size_t q = wildFrom;
  while (p < folder.size()) {
    // Both stand at a "/".
    if (folder[p] != '/' || q >= pattern.size()) return false;
    size_t folderEnd = folder.find('/', p + 1);
    if (folderEnd == std::string_view::npos) folderEnd = folder.size();
    size_t patternEnd = pattern.find('/', q + 1);
    if (patternEnd == std::string_view::npos) patternEnd = pattern.size();
    const std::string_view want = pattern.substr(q + 1, patternEnd - q - 1);
    if (want != "*" && want != folder.substr(p + 1, folderEnd - p - 1)) return false;
    p = folderEnd;
    q = patternEnd;
  }
  return q < pattern.size();
}

// Whether a relative path has a "*" component.
bool hasWildComponent(std::string_view relative) {
  for (size_t at = 0; at <= relative.size();) {
    const size_t slash = std::min(relative.find('/', at), relative.size());
    if (relative.substr(at, slash - at) == "*") return true;
    at = slash + 1;
  }
  return false;
}

// Whether `folder` is the parent of the paths the place `pattern` stands
// for (its "*" components from `wildFrom` on any one name).
bool isPatternParent(std::string_view folder, std::string_view pattern, size_t wildFrom) {
  const size_t slash = pattern.rfind('/');
  return folder.size() >= wildFrom && std::memcmp(folder.data(), pattern.data(), wildFrom) == 0 &&
         matchesComponents(folder, pattern.substr(0, slash), wildFrom, true);
}

bool hasSecretComponentIn(std::string_view folded) {
  size_t at = 0;
  while (at < folded.size()) {
    size_t slash = folded.find('/', at);
    if (slash == std::string_view::npos) slash = folded.size();
    if (slash > at && isSecretComponent(folded.substr(at, slash - at))) return true;
    at = slash + 1;
  }
  return false;
}

}  // namespace

std::string Protection::folded(std::string_view path) {
  return foldedForComparison(path);
}

bool Protection::Place::at(std::string_view foldedPath) const {
  if (wildFrom != std::string::npos)
    return foldedPath.size() >= wildFrom && std::memcmp(foldedPath.data(), folded.data(), wildFrom) == 0 &&
           matchesComponents(foldedPath, folded, wildFrom, false);
  if (within(foldedPath, folded)) return true;
  // A secret store renamed beside itself, and what lies in it.
  return (uses & bit(PlaceUse::renamedToo)) && foldedPath.size() > folded.size() &&
         std::memcmp(foldedPath.data(), folded.data(), folded.size()) == 0 &&
         isRenameSeparator(foldedPath[folded.size()]);
}

Protection::Protection(const HomePaths& paths, const std::vector<std::string>& userFolders, std::string downloadFolder)
    : home_(paths.home), foldedHome_(folded(paths.home)), downloadFolder_(std::move(downloadFolder)) {
  if (downloadFolder_.empty()) downloadFolder_ = (home_ == "/" ? "" : home_) + "/Downloads";
  const std::string trash = normalisedHomeTrash(paths);
  if (!trash.empty()) foldedTrash_ = folded(trash);
  const std::string homeSlash = home_ == "/" ? "/" : home_ + "/";
  // Without its last "/", so a pattern's components begin at one.
  const std::string foldedHomeSlash = folded(homeSlash);
  const size_t homeEnd = homeSlash.size() - 1;
  const size_t foldedHomeEnd = foldedHomeSlash.size() - 1;
  wholeFolders_.push_back(home_);
  for (const ProtectedPlace& place : protectedPlaces()) {
    const std::string absolute = homeSlash + std::string(place.relative);
    const bool wild = hasWildComponent(place.relative);
    if (place.has(PlaceUse::whole)) {
      if (wild)
        wholePatterns_.push_back({absolute, homeEnd});
      else
        wholeFolders_.push_back(absolute);
    }
    rows_.push_back({foldedHomeSlash + folded(place.relative), absolute, wild ? foldedHomeEnd : std::string::npos,
                     wild ? homeEnd : std::string::npos, &place});
    Place made{foldedHomeSlash + folded(place.relative), place.uses, wild ? foldedHomeEnd : std::string::npos};
    // Rows that only name where apps keep their folders or caches refuse nothing.
    if (place.has(PlaceUse::appCache))
      appCaches_.push_back(std::move(made));
    else if ((place.uses & ~(bit(PlaceUse::whole) | bit(PlaceUse::leftoverRoot))) != 0)
      places_.push_back(std::move(made));
  }
  const unsigned ownFolder =
      bit(PlaceUse::core) | bit(PlaceUse::vault) | bit(PlaceUse::assistantHidden) | bit(PlaceUse::userFolder);
  for (const std::string& folder : userFolders) places_.push_back({folded(folder), ownFolder});
  // A base folder moved elsewhere by its XDG variable stays whole there.
  for (const XdgBase& base : paths.xdg) wholeFolders_.push_back(base.folder);
  // Linux's own files in the home: an active swap file may not even be
  // renamed, and it is no part of what the user keeps.
  for (const std::string& file : paths.swapFiles)
    if (strictlyBelow(file, home_) && std::find(systemFiles_.begin(), systemFiles_.end(), file) == systemFiles_.end())
      systemFiles_.push_back(file);
  trashFolders_ = trashFoldersAndAncestors(home_, trash);
}

std::optional<Protection::Holding> Protection::placeHolding(std::string_view path, std::initializer_list<PlaceUse> with,
                                                            std::initializer_list<PlaceUse> without) const {
  unsigned required = 0;
  unsigned excluded = 0;
  for (PlaceUse use : with) required |= bit(use);
  for (PlaceUse use : without) excluded |= bit(use);
  const std::string foldedPath = folded(path);
  // At or below `place` (with `exact`, the place itself), "*" components
  // standing for any one name from `wildFrom` on.
  auto holds = [](std::string_view text, std::string_view place, size_t wildFrom, bool exact) {
    if (wildFrom == std::string::npos) return exact ? text == place : within(text, place);
    return text.size() >= wildFrom && text.substr(0, wildFrom) == place.substr(0, wildFrom) &&
           matchesComponents(text, place, wildFrom, exact);
  };
  std::optional<Holding> holding;
  for (const Row& row : rows_) {
    if ((row.place->uses & required) != required || (row.place->uses & excluded) != 0) continue;
    if (!holds(foldedPath, row.folded, row.foldedWildFrom, false)) continue;
    if (!holding) holding = Holding{row.place, false, false};
    holding->itself = holding->itself || holds(foldedPath, row.folded, row.foldedWildFrom, true);
    holding->sameText = holding->sameText || holds(path, row.exact, row.exactWildFrom, false);
  }
  return holding;
}

std::optional<ProtectionReason> Protection::judge(std::string_view path, ProtectionUse use) const {
  if (containsNonASCII(path)) return judgeFolded(path, folded(path), use);
  // ASCII: lower-case into a stack buffer, no allocation for ordinary paths.
  char buffer[1024];
  std::string heap;
  return judgeFolded(path, asciiLowered(path, buffer, heap), use);
}

std::optional<ProtectionReason> Protection::judgeFolded(std::string_view path, std::string_view foldedPath,
                                                        ProtectionUse use) const {
  return judgeRules(path, foldedPath, use, true);
}

std::optional<ProtectionReason> Protection::judgeRules(std::string_view path, std::string_view foldedPath,
                                                       ProtectionUse use, bool installers) const {
  const bool leftovers = use == ProtectionUse::leftovers;
  if (insideHomeOnly(use) && !strictlyBelow(foldedPath, foldedHome_)) return ProtectionReason::outsideHome;
  if (use != ProtectionUse::userFolders && meetsSystemFile(path, false)) return ProtectionReason::systemFile;
  // A snap's or a Flatpak's own folders are its app's: a leftover of that
  // app takes them with the rest of its folder.
  const bool whole =
      leftovers ? std::find(wholeFolders_.begin(), wholeFolders_.end(), path) != wholeFolders_.end() : staysWhole(path);
  if (wholeCounts(use) && (whole || isTrashFolderOrAncestor(path))) return ProtectionReason::staysWhole;
  // Installers are taken from right in the download folder.
  if (installers && use == ProtectionUse::move && path.size() > downloadFolder_.size() + 1 &&
      path.starts_with(downloadFolder_) && path[downloadFolder_.size()] == '/' &&
      path.find('/', downloadFolder_.size() + 1) == std::string_view::npos)
    return isSecretComponent(foldedPath.substr(foldedPath.rfind('/') + 1))
               ? std::optional<ProtectionReason>(ProtectionReason::secretName)
               : std::nullopt;
  if (wholeCounts(use) && !foldedTrash_.empty() && within(foldedPath, foldedTrash_)) return ProtectionReason::trash;
  const unsigned asked = usesAsked(use);
  for (const Place& place : places_) {
    if ((place.uses & asked) == 0 || !place.at(foldedPath)) continue;
    // Leftovers may lie in the folders where apps keep their data, never be one.
    if (leftovers && (place.uses & bit(PlaceUse::appData))) {
      if (place.wildFrom == std::string::npos && foldedPath.size() == place.folded.size())
        return ProtectionReason::staysWhole;
      continue;
    }
    // An app's cache is no data it keeps.
    if ((place.uses & bit(PlaceUse::appData)) && inAppCache(foldedPath)) continue;
    if (use == ProtectionUse::vault && (place.uses & bit(PlaceUse::cloud))) return ProtectionReason::cloudStorage;
    return ProtectionReason::personalPlace;
  }
  if (wholeCounts(use) && holdsLibraryMarker(foldedPath)) return ProtectionReason::photoLibrary;
  if (namesCount(use) && hasSecretComponentIn(foldedPath)) return ProtectionReason::secretName;
  return std::nullopt;
}

bool Protection::EntryNames::refuses(std::string_view name, std::string_view folded) const {
  if (all_ && std::find(allBut_.begin(), allBut_.end(), folded) == allBut_.end()) return true;
  for (const std::string& refused : folded_)
    if (folded == refused) return true;
  for (const std::string& refused : exact_)
    if (name == refused) return true;
  for (const std::string& store : renamed_)
    if (folded.size() > store.size() && folded.starts_with(store) && isRenameSeparator(folded[store.size()]))
      return true;
  if (markers_ && holdsLibraryMarker(folded)) return true;
  return secrets_ && isSecretComponent(folded);
}

void Protection::EntryNames::refuseFolded(std::string_view folded) {
  folded_.emplace_back(folded);
}

std::optional<Protection::EntryNames> Protection::entryNames(std::string_view folder, ProtectionUse use,
                                                             bool allowed) const {
  if (folder.empty() || folder.back() == '/' || containsNonASCII(folder)) return std::nullopt;
  if (use == ProtectionUse::move && folder == downloadFolder_) return std::nullopt;
  // Below a folder the judge allows, no place holds the folder (only a
  // leftover's folder where apps keep data may, and it never refuses what
  // lies below it), its path holds no library marker and no secret name:
  // an entry is refused only for being a place itself, a renamed store,
  // what stays whole, or for its own name.
  if (!allowed && judge(folder, use)) return std::nullopt;
  char buffer[1024];
  std::string heap;
  const std::string_view foldedFolder = asciiLowered(folder, buffer, heap);
  EntryNames names;
  // An entry of the download folder is allowed as an installer, folders
  // too; what lies in it is judged by the rest of the rules, which refuse
  // all of it when they refuse the entry (its place, library or secret
  // name holds everything below).
  if (use == ProtectionUse::move && strictlyBelow(folder, downloadFolder_) &&
      judgeRules(folder, foldedFolder, use, false)) {
    names.all_ = true;
    return names;
  }
  // The last component of `path` when `path` is an entry of `parent`.
  auto childName = [](std::string_view path, std::string_view parent) -> std::optional<std::string_view> {
    if (path.size() <= parent.size() + 1 || !path.starts_with(parent) || path[parent.size()] != '/')
      return std::nullopt;
    const std::string_view name = path.substr(parent.size() + 1);
    if (name.find('/') != std::string_view::npos) return std::nullopt;
    return name;
  };
  names.plain_ = true;
  const unsigned asked = usesAsked(use);
  for (const Place& place : places_) {
    if ((place.uses & asked) == 0) continue;
    if (use == ProtectionUse::leftovers && place.wildFrom != std::string::npos && (place.uses & bit(PlaceUse::appData)))
      continue;
    if (names.plain_ &&
        (place.wildFrom == std::string::npos ? strictlyBelow(place.folded, foldedFolder)
                                             : patternBelow(foldedFolder, place.folded, place.wildFrom)))
      names.plain_ = false;
    if (place.wildFrom != std::string::npos) {
      if (!isPatternParent(foldedFolder, place.folded, place.wildFrom)) continue;
      const std::string_view last = std::string_view(place.folded).substr(place.folded.rfind('/') + 1);
      if (last == "*") {
        // Every entry is one, but for an app's cache there.
        if (!(place.uses & bit(PlaceUse::appData))) return std::nullopt;
        names.all_ = true;
        for (const Place& cache : appCaches_)
          if (isPatternParent(foldedFolder, cache.folded, cache.wildFrom))
            names.allBut_.emplace_back(std::string_view(cache.folded).substr(cache.folded.rfind('/') + 1));
        continue;
      }
      names.folded_.emplace_back(last);
      continue;
    }
    if (const std::optional<std::string_view> name = childName(place.folded, foldedFolder)) {
      names.folded_.emplace_back(*name);
      if (place.uses & bit(PlaceUse::renamedToo)) names.renamed_.emplace_back(*name);
    }
  }
  if (use == ProtectionUse::move && strictlyBelow(downloadFolder_, folder)) names.plain_ = false;
  if (use != ProtectionUse::userFolders)
    for (const std::string& file : systemFiles_) {
      if (const std::optional<std::string_view> name = childName(file, folder)) names.exact_.emplace_back(*name);
      if (strictlyBelow(file, folder)) names.plain_ = false;
    }
  if (wholeCounts(use)) {
    if (!foldedTrash_.empty()) {
      if (const std::optional<std::string_view> name = childName(foldedTrash_, foldedFolder))
        names.folded_.emplace_back(*name);
      if (strictlyBelow(foldedTrash_, foldedFolder)) names.plain_ = false;
    }
    for (const std::vector<std::string>* exact : {&wholeFolders_, &trashFolders_})
      for (const std::string& path : *exact) {
        if (const std::optional<std::string_view> name = childName(path, folder)) names.exact_.emplace_back(*name);
        if (strictlyBelow(path, folder)) names.plain_ = false;
      }
    for (const WholePattern& pattern : wholePatterns_) {
      if (use == ProtectionUse::leftovers) break;
      if (patternBelow(folder, pattern.path, pattern.wildFrom)) names.plain_ = false;
      const size_t slash = pattern.path.rfind('/');
      const std::string_view parent = std::string_view(pattern.path).substr(0, slash);
      const std::string_view last = std::string_view(pattern.path).substr(slash + 1);
      if (folder.size() < pattern.wildFrom || std::memcmp(folder.data(), pattern.path.data(), pattern.wildFrom) != 0 ||
          !matchesComponents(folder, parent, pattern.wildFrom, true))
        continue;
      if (last == "*") return std::nullopt;
      names.exact_.emplace_back(last);
    }
    names.markers_ = true;
  }
  names.secrets_ = namesCount(use);
  return names;
}

std::vector<std::string> Protection::keptInEvery(std::string_view folder, ProtectionUse use) const {
  std::vector<std::string> names;
  const std::string foldedFolder = folded(folder);
  const unsigned asked = usesAsked(use);
  for (const Place& place : places_) {
    if (place.wildFrom == std::string::npos || (place.uses & asked) == 0) continue;
    // A leftover takes its folder's kept places with it.
    if (use == ProtectionUse::leftovers && (place.uses & bit(PlaceUse::appData))) continue;
    if (!isPatternParent(foldedFolder, place.folded, place.wildFrom)) continue;
    const std::string_view last = std::string_view(place.folded).substr(place.folded.rfind('/') + 1);
    // Every entry: no name needs saying beside it.
    if (last == "*") return {std::string(last)};
    names.emplace_back(last);
  }
  return names;
}

bool Protection::holdsProtectedBelow(std::string_view folder) const {
  char buffer[1024];
  std::string heap;
  std::string nonAscii;
  std::string_view foldedFolder;
  if (containsNonASCII(folder)) {
    nonAscii = folded(folder);
    foldedFolder = nonAscii;
  } else {
    foldedFolder = asciiLowered(folder, buffer, heap);
  }
  for (const Place& place : places_)
    if ((place.uses & bit(PlaceUse::core)) &&
        (place.wildFrom == std::string::npos ? strictlyBelow(place.folded, foldedFolder)
                                             : patternBelow(foldedFolder, place.folded, place.wildFrom)))
      return true;
  return meetsSystemFile(folder, true);
}

bool Protection::meetsSystemFile(std::string_view path, bool below) const {
  return std::any_of(systemFiles_.begin(), systemFiles_.end(),
                     [&](const std::string& file) { return below ? strictlyBelow(file, path) : within(path, file); });
}

bool Protection::inAppCache(std::string_view foldedPath) const {
  for (const Place& cache : appCaches_)
    if (cache.at(foldedPath)) return true;
  return false;
}

bool Protection::isTrashFolderOrAncestor(std::string_view path) const {
  return std::find(trashFolders_.begin(), trashFolders_.end(), path) != trashFolders_.end();
}

bool Protection::staysWhole(std::string_view path) const {
  if (std::find(wholeFolders_.begin(), wholeFolders_.end(), path) != wholeFolders_.end()) return true;
  for (const WholePattern& pattern : wholePatterns_)
    if (path.size() >= pattern.wildFrom && std::memcmp(path.data(), pattern.path.data(), pattern.wildFrom) == 0 &&
        matchesComponents(path, pattern.path, pattern.wildFrom, true))
      return true;
  return false;
}

}  // namespace bm
