#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Date.h"

namespace bm {

class Trash;

// What tells which removed app a leftover belonged to, read and never
// changed: app bundles lying in the Trash, the bundle an app container's
// record names, and a name made from the identifier.
namespace RemovedAppEvidence {

struct TrashedBundle {
  std::string path;               // in the trash folder's files/
  std::string name;               // the bundle's display or bundle name, else its file name without ".app";
                                  // an AppImage's loose name
  std::optional<Date> trashedAt;  // the .trashinfo DeletionDate
  bool operator==(const TrashedBundle&) const = default;
};

// The folders trashed items lie in: each trash folder's "files", home first.
std::vector<std::string> trashFolders(Trash& trash);

// The app bundles and AppImages in the Trash by lower-cased identifier (an
// AppImage's is "appimage." and its folded loose name); of two with one
// identifier, the one trashed later (the first found on a tie).
std::unordered_map<std::string, TrashedBundle> trashedBundles(Trash& trash);

// The absolute app bundle path the container manager recorded in the
// container folder's metadata; nothing when it cannot be read.
std::optional<std::string> containerRecordBundlePath(const std::string& containerFolder);

// A readable app name made from a bundle identifier (com.example.tool.helper
// gives "Example Helper").
std::string appName(const std::string& bundleIdentifier);

// A word-like text split into capitalised words ("HTMLParser" gives "HTML
// Parser", "my-app_name" gives "My App Name").
std::string readableName(std::string_view text);

}  // namespace RemovedAppEvidence
}  // namespace bm
