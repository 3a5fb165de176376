#include "FixtureHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Home.h"

namespace bm::test {
namespace {

std::string& homePath() {
  static std::string path;
  return path;
}

class FixtureHomeEnvironment final : public testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/bm-model-home-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    homePath() = std::filesystem::canonical(pattern).string();
    setUserHomePathForTesting(homePath());
    setenv("XDG_DATA_HOME", (homePath() + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (homePath() + "/.config").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(homePath(), ignored);
  }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new FixtureHomeEnvironment);

}  // namespace

const std::string& fixtureHome() {
  return homePath();
}

}  // namespace bm::test
