/*
 * Reads the desktop's user-dirs.dirs and gives its folders as absolute paths. The public functions
 * taking HomePaths load the text, and the ones taking text do the rest, so parsing needs no file.
 * Both the plain folder list and the download folder are derived from the one entry parser, and so
 * share its rules on what is dropped.
 */
#include "platform/UserDirectories.h"

#include <sstream>

#include "platform/BoundedFile.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "platform/Logging.h"

namespace bm {
namespace {

// The check for '/' after the prefix keeps "/home/an" from counting as above "/home/ann". `folder`
// must come without a trailing slash.
bool isAtOrAbove(const std::string& folder, const std::string& home) {
  if (folder == "/" || folder == home) return true;
  return home.size() > folder.size() && home.compare(0, folder.size(), folder) == 0 && home[folder.size()] == '/';
}

// Gives an empty string for a value not in double quotes, which the parser then drops. Trailing
// blanks and '\r' go first, so a line ending in CRLF still ends in its quote.
std::string unquoted(std::string value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
  value = value.substr(1, value.size() - 2);
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // Skips the backslash and keeps what follows it, so \" gives a plain quote; a lone backslash
    // at the end stays.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out += value[i];
  }
  return out;
}

}  // namespace

std::vector<UserDirectoryEntry> parseUserDirectoryEntries(std::string_view text, const std::string& home) {
  std::vector<UserDirectoryEntry> entries;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t equals = line.find('=', start);
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(start, equals - start);
    // "XDG_" and "_DIR" take eight characters, so nine leave a name of at least one. The length
    // test also rejects "XDG_DIR", where prefix and suffix share an underscore.
    if (key.rfind("XDG_", 0) != 0 || key.size() < 9 || key.compare(key.size() - 4, 4, "_DIR") != 0) continue;
    std::string folder = unquoted(line.substr(equals + 1));
    if (folder.rfind("$HOME", 0) == 0) folder = home + folder.substr(5);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Written as the password database names the home (through a link):
    // the same folder below the home's real path.
    folder = rebasedOnHome(folder, home);
    // Comes after the slashes are trimmed: "$HOME/" has become the home itself by now and is
    // dropped.
    if (folder.empty() || folder[0] != '/' || isAtOrAbove(folder, home)) continue;
    entries.push_back({key.substr(4, key.size() - 8), std::move(folder)});
  }
  return entries;
}

std::vector<std::string> parseUserDirectories(std::string_view text, const std::string& home) {
  std::vector<std::string> folders;
  for (UserDirectoryEntry& entry : parseUserDirectoryEntries(text, home)) folders.push_back(std::move(entry.folder));
  return folders;
}

namespace {

// The file's text; nothing (with a log line when something unreadable is
// there) when it is missing or no small regular file.
std::string userDirsText(const HomePaths& paths) {
  const std::string path = paths.xdgConfigHome() + "/user-dirs.dirs";
  const BoundedFile read = readBoundedFile(path, kConfigFileSizeLimit);
  if (read.unreadable) logLine("UserDirectories", "Ignoring " + path + ": " + read.problem);
  // A missing file becomes empty text, which parses to no entries.
  return read.contents.value_or("");
}

}  // namespace

std::vector<UserDirectoryEntry> userDirectoryEntries(const HomePaths& paths) {
  return parseUserDirectoryEntries(userDirsText(paths), paths.home);
}

std::vector<std::string> userDirectories(const HomePaths& paths) {
  return parseUserDirectories(userDirsText(paths), paths.home);
}

std::string downloadDirectoryOf(std::string_view text, const std::string& home) {
  std::string found = home + "/Downloads";
  // Runs to the end without a break so that the last entry wins. One set to "$HOME/" was dropped
  // by the parser and leaves the default in place.
  for (UserDirectoryEntry& entry : parseUserDirectoryEntries(text, home))
    if (entry.key == "DOWNLOAD") found = std::move(entry.folder);
  return found;
}

std::string userDownloadDirectory(const HomePaths& paths) {
  return downloadDirectoryOf(userDirsText(paths), paths.home);
}

}  // namespace bm
