#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fs/PathPolicy.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm::test {

// A fixture tree with a home folder inside it that the code under test is
// handed as the user's home (its XDG folders at their defaults inside it).
class HomeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    home = tree.dir("home");
    beforeHomeIsSet();
    homePolicy = pathsOf(home);
  }
  // For fixtures that must write files (user-dirs.dirs) before the path
  // tables are built for the new home.
  virtual void beforeHomeIsSet() {}

  // The fixture home's path policy, handed to the code under test.
  const PathPolicy& policy() const { return *homePolicy; }

  TempTree tree;
  std::string home;
  std::shared_ptr<const PathPolicy> homePolicy;
};

}  // namespace bm::test
