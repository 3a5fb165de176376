/*
 * Tells which of the given files a menu entry, an autostart entry or a command starts. Programs
 * are first collected from the places as device and inode pairs, and each given path is then
 * looked up by its own pair. Matching by identity, not by text, finds a program through symbolic
 * links and under another hard-linked name. Nothing is started, and a place that cannot be read
 * adds no programs.
 */
#include "reviews/ProgramCopies.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "fs/PathPolicy.h"
#include "platform/DesktopEntry.h"
#include "platform/HomePaths.h"

namespace bm {
namespace {

using FileKey = std::pair<uint64_t, uint64_t>;

// What `path` leads to, links followed: the program a name starts.
std::optional<FileKey> targetOf(const std::string& path, bool executable) {
  // stat follows links, so a command that is a link counts as the file it ends at. Folders,
  // devices and broken links give nothing.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (executable && (status.st_mode & 0111) == 0) return std::nullopt;
  return FileKey{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  ::closedir(dir);
  // readdir promises no order. Sorting settles which name is reported when several lead to the
  // same file.
  std::sort(names.begin(), names.end());
  return names;
}

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

ProgramPlaces ProgramPlaces::live(const HomePaths& paths) {
  ProgramPlaces places;
  const std::string& home = paths.home;
  const std::string& system = systemRootPath();
  places.entryFolders = {paths.xdgDataHome() + "/applications", paths.xdgConfigHome() + "/autostart",
                         system + "/usr/share/applications", system + "/usr/local/share/applications",
                         system + "/var/lib/snapd/desktop/applications"};
  // ~/.local/bin goes in whether or not PATH names it; the search below keeps it from being added
  // a second time.
  places.commandFolders.push_back(home + "/.local/bin");
  if (const char* path = std::getenv("PATH"))
    for (std::string& folder : searchPathFoldersInHome(path, home))
      if (std::find(places.commandFolders.begin(), places.commandFolders.end(), folder) == places.commandFolders.end())
        places.commandFolders.push_back(std::move(folder));
  return places;
}

std::map<std::string, ProgramUse> programCopies(const std::vector<std::string>& paths, const ProgramPlaces& places) {
  // The first use found for a file stays, because try_emplace does not overwrite. Entry folders
  // are read before command folders and in their listed order, so a menu entry wins over a command
  // and a user's entry over a system one.
  std::map<FileKey, ProgramUse> started;
  for (const std::string& folder : places.entryFolders)
    for (const std::string& name : namesIn(folder)) {
      if (!endsWith(name, ".desktop")) continue;
      const std::optional<DesktopEntry> entry = readDesktopEntry(folder + "/" + name);
      if (!entry) continue;
      // Only absolute programs are followed. A bare name such as "tool" would need a PATH search;
      // the command folders below can still turn up its file.
      for (const std::optional<std::string>& program : {entry->program(), entry->tryExec})
        if (program && !program->empty() && program->front() == '/')
          if (std::optional<FileKey> key = targetOf(*program, false))
            started.try_emplace(*key, ProgramUse{ProgramUse::Kind::menuEntry, entry->localisedName});
    }
  for (const std::string& folder : places.commandFolders)
    for (const std::string& name : namesIn(folder))
      if (std::optional<FileKey> key = targetOf(folder + "/" + name, true))
        started.try_emplace(*key, ProgramUse{ProgramUse::Kind::command, name});

  std::map<std::string, ProgramUse> copies;
  if (started.empty()) return copies;
  for (const std::string& path : paths) {
    struct stat status {};
    // lstat, unlike targetOf: a given path that is a symbolic link is judged as the link itself,
    // so it does not count as a copy of the program it points to.
    if (::lstat(path.c_str(), &status) != 0) continue;
    const auto found = started.find({static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)});
    if (found != started.end()) copies.emplace(path, found->second);
  }
  return copies;
}

}  // namespace bm
