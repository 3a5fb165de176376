#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "support/TempTree.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

// A world of Minecraft's own launcher lies in a folder of its own right in
// the home, where nothing else keeps it: the vault refuses it, and the
// launcher's folder whole, as it refuses a snap's world, while what the
// launcher downloads beside it still goes.
TEST(GameSavesVaultTest, ADirectMoveLeavesANativeGamesWorld) {
  test::TempTree tree;
  const std::string home = tree.dir("home");
  tree.file("home/.minecraft/saves/World/level.dat", "world");
  tree.file("home/.minecraft/versions/1.21/1.21.jar", "jar");
  tree.file("home/.steam/debian-installation/userdata/123/730/remote/cfg.vdf", "cfg");
  std::vector<std::string> roots;
  for (const std::string& root : systemFolders())
    if (root != "/tmp") roots.push_back(root);
  const VaultPolicy policy(std::make_shared<const PathPolicy>(HomePaths::forFixture(home)), roots, VCSIgnoreCheck{});
  auto refusal = [&](const std::string& relative) {
    return policy.checkPath(tree.path("home/" + relative), {home}, "n", nullptr).denied;
  };
  EXPECT_EQ(refusal(".minecraft/saves/World"), Refusal(ProtectionReason::personalPlace));
  EXPECT_EQ(refusal(".minecraft/saves"), Refusal(ProtectionReason::personalPlace));
  EXPECT_EQ(refusal(".minecraft"), Refusal(RefusalKind::protectedDescendant));
  EXPECT_EQ(refusal(".steam/debian-installation/userdata/123"), Refusal(ProtectionReason::personalPlace));
  EXPECT_EQ(refusal(".minecraft/versions/1.21"), std::nullopt);
}

}  // namespace
}  // namespace bm
