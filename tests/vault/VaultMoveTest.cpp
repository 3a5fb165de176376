#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"
#include "support/TempTree.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"

namespace bm {
namespace {

// Plans with a policy for a fixture home and moves into a fixture Trash, as
// the app's service does with the default ones.
class VaultMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setUserHomePathForTesting(home);
  }

  VaultPolicy policy() {
    std::vector<std::string> roots;
    for (const std::string& root : vaultSystemRoots())
      if (root != "/tmp") roots.push_back(root);
    return VaultPolicy(home, roots, VCSIgnoreCheck{});
  }
  VaultService service() {
    return VaultService([this](const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                               const VaultMeterRef& meter) { return policy().makePlan(paths, roots, meter); },
                        [this](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
                          policy().revalidate(item, nonce, meter);
                        },
                        [this](const std::vector<std::string>& paths) { return recycleURLs(paths, trash); });
  }
  VaultMoveResult move(const VaultPlan& plan) {
    VaultService::MoveRequest request;
    request.items = plan.items;
    request.planNonce = plan.planNonce;
    request.context = JournalContext{entry, "Findings"};
    request.journal = &journal;
    return service().moveToTrash(request);
  }

  test::TempTree tree;
  std::string home = tree.dir("home");
  FreedesktopTrash trash{tree.path("home/.local/share/Trash")};
  ReclaimJournal journal{std::nullopt};
  Uuid entry = journal.beginEntry("Findings", JournalEntry::Kind::findings);
};

TEST_F(VaultMoveTest, PlannedItemsMoveAndAreJournalled) {
  tree.file("home/build/a.o", "a");
  tree.file("home/cache.bin", "c");
  const VaultPlan plan = service().plan({"~/build", "~/cache.bin"}, {"~"}, nullptr);
  const VaultMoveResult result = move(plan);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.movedPaths, (std::set<std::string>{tree.path("home/build"), tree.path("home/cache.bin")}));
  EXPECT_FALSE(test::pathExists(tree.path("home/build")));
  EXPECT_EQ(test::readFile(tree.path("home/.local/share/Trash/files/build/a.o")), "a");
  EXPECT_EQ(journal.entry(entry)->items.size(), 2u);
}

TEST_F(VaultMoveTest, APathSwappedForALinkIsNotMoved) {
  tree.file("home/old.iso", "planned");
  tree.file("home/precious/thesis.txt", "the user's own");
  const VaultPlan plan = service().plan({"~/old.iso"}, {"~"}, nullptr);
  ASSERT_FALSE(plan.items[0].denied);
  std::remove(tree.path("home/old.iso").c_str());
  tree.symlink(tree.path("home/precious"), "home/old.iso");

  const VaultMoveResult result = move(plan);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0], tree.path("home/old.iso") + ": vault denied: symlinkInPath");
  EXPECT_TRUE(result.movedPaths.empty());
  EXPECT_TRUE(test::pathExists(tree.path("home/old.iso")));
  EXPECT_EQ(test::readFile(tree.path("home/precious/thesis.txt")), "the user's own");
  EXPECT_TRUE(journal.entry(entry)->items.empty());
}

TEST_F(VaultMoveTest, AFileGrownBeyondTheToleranceIsNotMoved) {
  tree.sizedFile("home/log.txt", 4096);
  VaultPlan plan = service().plan({"~/log.txt"}, {"~"}, nullptr);
  ASSERT_FALSE(plan.items[0].denied);
  {
    std::ofstream out(tree.path("home/log.txt"), std::ios::app);
    out << std::string(64 * 1024, 'y');
  }
  // The plan of the same object as it was: only its size moved on.
  VaultPlan same = service().plan({"~/log.txt"}, {"~"}, nullptr);
  same.items[0].displayedBytes = plan.items[0].displayedBytes;
  same.items[0].physicalBytes = plan.items[0].physicalBytes;
  const VaultMoveResult result = move(same);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0], tree.path("home/log.txt") + ": vault denied: sizeChangedSinceScan");
  EXPECT_TRUE(test::pathExists(tree.path("home/log.txt")));
}

TEST_F(VaultMoveTest, AnotherPlansNonceIsStale) {
  tree.file("home/x", "x");
  VaultPlan plan = service().plan({"~/x"}, {"~"}, nullptr);
  plan.planNonce = "someone else's";
  const VaultMoveResult result = move(plan);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0], tree.path("home/x") + ": vault denied: stalePlan");
}

}  // namespace
}  // namespace bm
