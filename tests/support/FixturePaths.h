#pragma once

#include <memory>
#include <string>

#include "fs/PathPolicy.h"
#include "platform/HomePaths.h"

namespace bm::test {

// The path policy of the real user's home, as the app's start-up makes its
// one: for tests whose trees lie outside any home and never move anything.
inline std::shared_ptr<const PathPolicy> processPaths() {
  return std::make_shared<const PathPolicy>(HomePaths::ofProcess());
}

// The path policy of a fixture home, its XDG folders (its Trash among them)
// in their default places whatever the environment says.
inline std::shared_ptr<const PathPolicy> pathsOf(const std::string& home) {
  return std::make_shared<const PathPolicy>(HomePaths::forFixture(home));
}

}  // namespace bm::test
