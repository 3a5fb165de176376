#pragma once

#include <memory>
#include <string>

#include "fs/PathPolicy.h"
#include "platform/HomePaths.h"

namespace bm::test {

// The path policy of the test program's home folder as it stands now (a
// test may point it at a fixture), made as the app's start-up makes its one.
inline std::shared_ptr<const PathPolicy> processPaths() {
  return std::make_shared<const PathPolicy>(HomePaths::ofProcess());
}

// The path policy of another home folder, its Trash in the XDG default place.
inline std::shared_ptr<const PathPolicy> pathsOf(const std::string& home) {
  return std::make_shared<const PathPolicy>(HomePaths{home, (home == "/" ? "" : home) + "/.local/share/Trash"});
}

}  // namespace bm::test
