#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/Home.h"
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
  }
  // For fixtures that must write files (user-dirs.dirs) before the path
  // tables are built for the new home.
  virtual void beforeHomeIsSet() {}

  TempTree tree;
  std::string home;
};

}  // namespace bm::test
