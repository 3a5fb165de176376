#pragma once

#include <map>
#include <string>
#include <vector>

#include "reviews/DuplicateModel.h"

namespace bm {

struct HomePaths;

// Where the programs a person starts are named: folders of desktop entries
// (menu and autostart) and the command folders of the PATH inside the home.
struct ProgramPlaces {
  std::vector<std::string> entryFolders;
  std::vector<std::string> commandFolders;

  // The user's and the system's menu entries, the user's autostart entries,
  // ~/.local/bin and every folder of $PATH below `home`.
  static ProgramPlaces live(const HomePaths& paths);
};

// The paths of `paths` that a program starts, with what starts each: a
// desktop entry whose Exec or TryExec names the file (through links too), or
// an executable file that a command folder holds or links to. Reads only
// metadata and the entries.
std::map<std::string, ProgramUse> programCopies(const std::vector<std::string>& paths, const ProgramPlaces& places);

}  // namespace bm
