#include "app/AppTestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace bm::test {
namespace {

std::string& path() {
  static std::string home;
  return home;
}

// Every test of the shell runs over a fixture home of its own, so no test
// reads or writes the real user's preferences, journal or history.
class FixtureHomeEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    path() = home_.path().toStdString();
  }

 private:
  QTemporaryDir home_{QDir::tempPath() + "/bm-app-home-XXXXXX"};
};

const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new FixtureHomeEnvironment);

}  // namespace

const std::string& appTestHome() {
  return path();
}

}  // namespace bm::test
