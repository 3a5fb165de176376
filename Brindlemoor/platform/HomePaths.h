#pragma once

#include <string>
#include <vector>

#include "platform/Home.h"

namespace bm {

// The home folder and its Trash, read once and handed to the services that
// decide what may be touched, so each judges against the home it was made for.
struct HomePaths {
  std::string home;   // as userHomePath()
  std::string trash;  // as Trash::homeTrashPath()
  // Where catalogue templates below ~/.cache, ~/.config, ~/.local/share and
  // ~/.local/state lead instead (as movedXdgBases()).
  std::vector<XdgBase> xdg = {};

  // The process's, read now (tests point it at BM_HOME or a fixture home).
  static HomePaths ofProcess();

  bool operator==(const HomePaths&) const = default;
};

}  // namespace bm
