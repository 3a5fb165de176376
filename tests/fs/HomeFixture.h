#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "fs/PathPolicy.h"
#include "platform/Home.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm::test {

// A fixture tree with a home folder inside it that the code under test sees
// as the user's home (XDG folders derived from it).
class HomeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    home = tree.dir("home");
    beforeHomeIsSet();
    setUserHomePathForTesting(home);
    homePolicy = processPaths();
  }
  // For fixtures that must write files (user-dirs.dirs) before the path
  // tables are built for the new home.
  virtual void beforeHomeIsSet() {}

  // The fixture home's path policy, as the app's start-up makes its one.
  const PathPolicy& policy() const { return *homePolicy; }

  TempTree tree;
  std::string home;
  std::shared_ptr<const PathPolicy> homePolicy;
};

}  // namespace bm::test
