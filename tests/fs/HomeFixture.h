#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <map>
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
  // The next test of the program finds the home and the XDG folders it had,
  // whatever order the tests run in (a destructor, since fixtures below
  // have their own TearDown).
  ~HomeFixture() override {
    setUserHomePathForTesting(savedHome);
    for (const auto& [name, value] : savedEnvironment) setenv(name.c_str(), value.c_str(), 1);
  }

  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      if (const char* value = std::getenv(name)) savedEnvironment[name] = value;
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

  std::string savedHome = HomePaths::ofProcess().home;
  std::map<std::string, std::string> savedEnvironment;
  TempTree tree;
  std::string home;
  std::shared_ptr<const PathPolicy> homePolicy;
};

}  // namespace bm::test
