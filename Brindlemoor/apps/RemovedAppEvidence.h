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
// changed: AppImages lying in the Trash, and a name made from the identifier.
namespace RemovedAppEvidence {

struct TrashedBundle {
  std::string path;               // in the trash folder's files/
  std::string name;               // the AppImage's loose name
  std::optional<Date> trashedAt;  // the .trashinfo DeletionDate
  bool operator==(const TrashedBundle&) const = default;
};

// The folders trashed items lie in: each trash folder's "files", home first.
std::vector<std::string> trashFolders(Trash& trash);

// The AppImages in the Trash by lower-cased identifier ("appimage." and its
// folded loose name); of two with one identifier, the one trashed later (the
// first found on a tie).
std::unordered_map<std::string, TrashedBundle> trashedBundles(Trash& trash);

// A readable app name made from an app identifier (com.example.tool.helper
// gives "Example Helper").
std::string appName(const std::string& appId);

// A word-like text split into capitalised words ("HTMLParser" gives "HTML
// Parser", "my-app_name" gives "My App Name").
std::string readableName(std::string_view text);

}  // namespace RemovedAppEvidence
}  // namespace bm
