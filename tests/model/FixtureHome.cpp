#include "FixtureHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/FreedesktopTrash.h"
#include "support/FixturePaths.h"

namespace bm::test {
namespace {

std::string& homePath() {
  static std::string path;
  return path;
}

class FixtureHomeEnvironment final : public testing::Environment {
 public:
  void SetUp() override {
    // Beside the test program, not in the temporary folder: the vault refuses
    // everything below the system roots, /tmp among them.
    const std::filesystem::path base = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::string pattern = (base / "bm-model-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    homePath() = std::filesystem::canonical(pattern).string();
    // Anything that asks the environment stays in the fixture too.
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

std::shared_ptr<const PathPolicy> fixtureHomePaths() {
  return pathsOf(homePath());
}

Trash& fixtureTrash() {
  static FreedesktopTrash trash(fixtureHomePaths()->paths().trash);
  return trash;
}

}  // namespace bm::test
