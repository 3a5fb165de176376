#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/Home.h"

namespace {

// Every test of the shell runs over a fixture home of its own, so no test
// reads or writes the real user's preferences, journal or history.
class FixtureHomeEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    bm::setUserHomePathForTesting(home_.path().toStdString());
  }

 private:
  QTemporaryDir home_{QDir::tempPath() + "/bm-app-home-XXXXXX"};
};

const testing::Environment* const fixtureHome = testing::AddGlobalTestEnvironment(new FixtureHomeEnvironment);

}  // namespace
