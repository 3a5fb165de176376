#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bm {

struct HomePaths;

// The folders of the desktop's user-dirs.dirs text (XDG_DOCUMENTS_DIR="$HOME/Dokumente"
// and so on, translated names included): "$HOME" expanded, backslash escapes
// removed, trailing slashes dropped, absolute paths only (one that names the
// home through a link is read below the home: rebasedOnHome). A folder that is the
// home folder itself or above it (how a desktop disables one) is left out.
std::vector<std::string> parseUserDirectories(std::string_view text, const std::string& home);

// The same folders with their keys ("DOCUMENTS" for XDG_DOCUMENTS_DIR), in
// the file's order.
struct UserDirectoryEntry {
  std::string key;
  std::string folder;
  bool operator==(const UserDirectoryEntry&) const = default;
};
std::vector<UserDirectoryEntry> parseUserDirectoryEntries(std::string_view text, const std::string& home);
std::vector<UserDirectoryEntry> userDirectoryEntries(const HomePaths& paths);

// The same, read from the home's <xdgConfigHome>/user-dirs.dirs; empty when
// missing, and (with a log line) when it is no small regular file.
std::vector<std::string> userDirectories(const HomePaths& paths);

// The download folder the text names (XDG_DOWNLOAD_DIR, the last one when
// repeated), else home + "/Downloads".
std::string downloadDirectoryOf(std::string_view text, const std::string& home);
// The same, read from the home's <xdgConfigHome>/user-dirs.dirs.
std::string userDownloadDirectory(const HomePaths& paths);

}  // namespace bm
