#pragma once

#include <string>
#include <vector>

#include "platform/Home.h"

namespace bm {

// The home folder and its Trash, read once and handed to the services that
// decide what may be touched, so each judges against the home it was made for.
struct HomePaths {
  std::string home;   // without a trailing "/"
  std::string trash;  // as Trash::homeTrashPath()
  // Where catalogue templates below ~/.cache, ~/.config, ~/.local/share and
  // ~/.local/state lead instead (as movedXdgBases()).
  std::vector<XdgBase> xdg = {};

  // The process's, read now: the home is $BM_HOME when set (tests and
  // previews), else the password database entry of the real user, else
  // "/home/" + login name, read once for the process. The app reads it once,
  // in main, and hands it down.
  static HomePaths ofProcess();

  bool operator==(const HomePaths&) const = default;
};

}  // namespace bm
