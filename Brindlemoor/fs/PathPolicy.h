#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fs/Protection.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"

namespace bm {

// The one policy every subsystem asks before it touches a path, for one home
// folder and its Trash: its tables are built at construction; immutable, safe
// to share between threads. The app makes the one of the user's home at
// start-up and hands it down; nothing below asks the process for its home.
class PathPolicy {
 public:
  // The user's XDG folders are read from the home's user-dirs.dirs.
  explicit PathPolicy(HomePaths paths);
  // With the user's XDG folders given (absolute, normalised).
  PathPolicy(HomePaths paths, const std::vector<std::string>& xdgFolders);

  const HomePaths& paths() const { return paths_; }
  const std::string& home() const { return paths_.home; }
  // The one judge of this home, which every question below asks.
  const Protection& protection() const { return protection_; }

  // "~" → the home folder, "~/rest" → home + "/rest"; anything else unchanged.
  std::string expandHomeTilde(std::string_view path) const;
  // A catalogue template as a path, the one place that turns one into the
  // other: "~" expanded, then a template below ~/.cache, ~/.config,
  // ~/.local/share or ~/.local/state rebased onto the folder its XDG
  // variable names instead (as the paths given say). Anything else as
  // expandHomeTilde.
  std::string expandCatalogTemplate(std::string_view templatePath) const;
  // normalizeUserPath with "~" standing for this home folder.
  std::string normalizeUserPath(std::string_view path) const;
  // Whether the judge refuses the path for the core: it lies at or under one
  // of the core's places of the protected-places table or the user's XDG
  // folders or, with `includeSensitiveNames`, a component names secrets.
  bool isProtectedPath(std::string_view path, bool includeSensitiveNames) const;
  // For walks that ask about every entry: below a folder found unprotected,
  // an entry is protected exactly when it is a protected location itself or
  // its own name marks secrets. Whether a protected location lies strictly
  // below `folder` (if none does, only names are left to test).
  bool holdsProtectedBelow(std::string_view folder) const;
  // Whether one path component names secrets, as `isProtectedPath` tests each.
  static bool isSensitiveName(std::string_view name);
  // Whether the trash folders or one of their ancestors below the home
  // folder is named (they are refused like the home folder itself). The
  // path must be normalised.
  bool isTrashFolderOrAncestor(std::string_view path) const;
  // Whether the path is the home folder, one of the folders the desktop and
  // every app rely on being there (the XDG base folders wherever they lead,
  // ~/.local, where Flatpaks and snaps keep their data) or the Trash with
  // its ancestors: never moved whole, though what lies in them may be. Exact
  // text of a normalised path, as Linux names folders.
  bool staysWhole(std::string_view path) const;
  // A cache root that a clean never removes whole: last component
  // "caches", "cache" or ".cache" (any case).
  bool isReservedCleanRoot(std::string_view path) const;

 private:
  HomePaths paths_;
  Protection protection_;
};

// The one absolute form of a user path: "~" expanded to `home`, repeated
// and trailing slashes dropped. Throws CleanerError InvalidPath for a
// relative path or one holding NUL (or "~" with no home), SafetyViolation
// for a "." or ".." component.
std::string normalizeUserPath(std::string_view path, std::string_view home);
// The same for a path that must already be absolute: "~" is refused.
std::string normalizeAbsolutePath(std::string_view path);

// The folders of a search path ("a:b:c", as $PATH) that lie below `home`,
// normalised ("~" standing for `home`), each once, in order; relative or
// unusable entries left out.
std::vector<std::string> searchPathFoldersInHome(std::string_view searchPath, std::string_view home);

// Whether `path` equals `folder` or lies below it, byte for byte, the
// boundary at "/". The path comes first.
bool pathIsWithin(std::string_view path, std::string_view folder);
// The same for a folder written with "*" components, each standing for any
// one name (~/snap/*/*/.mozilla).
bool pathIsWithinPattern(std::string_view path, std::string_view pattern);

// The pieces of a path between "/" separators, empty pieces dropped.
std::vector<std::string_view> pathComponents(std::string_view path);

// Whether `needle`'s bytes occur in `haystack`; an empty needle never does.
bool utf8Contains(std::string_view haystack, std::string_view needle);

}  // namespace bm
