#include "vault/VaultRules.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FileStatus.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr std::string_view sensitivePathMarkers[] = {
    "indexeddb",   "leveldb", "local storage", "service worker", "session storage",
    "/databases/", "cookies", "credentials",   "token",
};
constexpr std::string_view sensitiveWordPrefixes[] = {"backup", "export", "invoice", "tax", "resume", "passport"};

const std::unordered_set<std::string>& sensitiveExtensions() {
  static const std::unordered_set<std::string> set = {
      "jpg",  "jpeg", "png",  "gif",   "heic",    "cr2", "cr3",  "nef",  "arw", "dng",    "raf", "orf",    "rw2",
      "mov",  "mp4",  "m4v",  "avi",   "mkv",     "wav", "aiff", "flac", "mp3", "m4a",    "doc", "docx",   "xls",
      "xlsx", "ppt",  "pptx", "pages", "numbers", "key", "pdf",  "psd",  "ai",  "sketch", "sql", "sqlite", "db",
  };
  return set;
}

std::string_view lastPiece(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isLetter(UChar32 c) {
  return c >= 0 && u_isalpha(c);
}

bool isLetterOrNumber(UChar32 c) {
  if (c < 0) return false;
  if (u_isalpha(c)) return true;
  const int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Splits UTF-8 text into the runs of code points that `keep` accepts.
template <typename Keep>
std::vector<std::string_view> words(std::string_view text, Keep keep) {
  std::vector<std::string_view> result;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t at = 0;
  int32_t start = -1;
  while (at < length) {
    int32_t before = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    if (keep(c)) {
      if (start < 0) start = before;
    } else if (start >= 0) {
      result.push_back(text.substr(start, before - start));
      start = -1;
    }
  }
  if (start >= 0) result.push_back(text.substr(start));
  return result;
}

}  // namespace

std::vector<std::string_view> textWords(std::string_view text, bool digitsInWords) {
  return digitsInWords ? words(text, isLetterOrNumber) : words(text, isLetter);
}

std::string foldedPath(std::string_view text) {
  return foldedForComparison(text);
}

bool isSensitiveName(std::string_view path) {
  return isSensitiveFoldedName(foldedPath(path));
}

size_t sensitiveMarkerStart(std::string_view foldedFolder) {
  size_t longest = 0;
  for (std::string_view marker : sensitivePathMarkers) {
    if (foldedFolder.find(marker) != std::string_view::npos) return 0;
    longest = std::max(longest, marker.size());
  }
  // A marker that is not inside the folder's path ends past it.
  return foldedFolder.size() + 1 > longest ? foldedFolder.size() + 1 - longest : 0;
}

bool isSensitiveFoldedName(std::string_view folded, size_t markersFrom) {
  for (std::string_view marker : sensitivePathMarkers)
    if (folded.find(marker, markersFrom) != std::string_view::npos) return true;
  const std::string_view name = lastPiece(folded);
  if (name.empty()) return false;
  // Secrets by the judge's own rule; an app's settings file is the user's too.
  if (isSecretComponent(name) || name == "config.json") return true;
  for (std::string_view word : textWords(name, false))
    for (std::string_view prefix : sensitiveWordPrefixes)
      if (word.substr(0, prefix.size()) == prefix) return true;
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0)
    return sensitiveExtensions().count(std::string(name.substr(dot + 1))) > 0;
  return false;
}

const std::unordered_set<std::string>& versionControlFolderNames() {
  static const std::unordered_set<std::string> set = {".git", ".hg", ".svn", ".fossil"};
  return set;
}

bool isVersionControlFolderName(std::string_view name) {
  return versionControlFolderNames().count(std::string(name)) > 0;
}

std::variant<std::string, Refusal> resolveVaultPath(std::string_view requested) {
  if (requested.empty() || requested.front() != '/') return RefusalKind::outsideGrantedScope;
  if (requested.find('\0') != std::string_view::npos) return RefusalKind::outsideGrantedScope;

  const std::vector<std::string_view> pieces = pathComponents(requested);
  for (std::string_view piece : pieces)
    if (piece == "." || piece == "..") return RefusalKind::symlinkInPath;

  std::string prefix;
  for (std::string_view piece : pieces) {
    prefix += '/';
    prefix += piece;
    const std::optional<FileStatus> status = statPath(prefix);
    if (!status) return RefusalKind::unreadable;
    if (status->isSymlink()) return RefusalKind::symlinkInPath;
  }
  return prefix.empty() ? std::string("/") : prefix;
}

namespace {

std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::optional<EnclosingRepository> enclosingRepository(const std::string& resolvedPath,
                                                       const std::vector<std::string>& roots) {
  if (roots.empty()) return std::nullopt;
  std::string folder = parentOf(resolvedPath);
  for (;;) {
    const bool inRoots =
        std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return pathIsWithin(folder, root); });
    if (!inRoots) return std::nullopt;
    for (const char* marker : versionControlMarkersInOrder) {
      const std::string candidate = folder == "/" ? std::string("/") + marker : folder + "/" + marker;
      if (statPath(candidate)) return EnclosingRepository{folder, marker};
    }
    if (folder == "/") return std::nullopt;
    folder = parentOf(folder);
  }
}

}  // namespace bm
