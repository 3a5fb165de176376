#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FreedesktopTrash.h"
#include "platform/HomePaths.h"
#include "support/TempTree.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultService.h"

namespace bm {
namespace {

// A home moved to another disk and linked from where the password database
// names it (/home/ada → /data/ada), handed down as the app's start-up does:
// its paths, the vault, the home's Trash and the journal.
class LinkedHomeTest : public ::testing::Test {
 protected:
  VaultService service() {
    return VaultService([this](const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                               const VaultMeterRef& meter) { return policy.makePlan(paths, roots, meter); },
                        [this](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
                          policy.revalidate(item, nonce, meter);
                        },
                        &trash);
  }
  VaultMoveResult move(const VaultPlan& plan) {
    VaultService::MoveRequest request;
    request.items = plan.items;
    request.planNonce = plan.planNonce;
    request.context = JournalContext{entry, "findings"};
    request.journal = &journal;
    return service().moveToTrash(request);
  }
  static std::vector<std::string> systemRoots() {
    std::vector<std::string> roots;
    for (const std::string& root : systemFolders())
      if (root != "/tmp") roots.push_back(root);
    return roots;
  }

  test::TempTree tree;
  const std::string real = tree.dir("data/ada");
  const std::string named = tree.symlink(real, "ada");
  const HomePaths paths = HomePaths::forFixture(named);
  const std::shared_ptr<const PathPolicy> rules = std::make_shared<const PathPolicy>(paths);
  const VaultPolicy policy{rules, systemRoots(), VCSIgnoreCheck{}};
  FreedesktopTrash trash{paths.trash, currentMounts, ::getuid(), paths.home};
  ReclaimJournal journal{std::nullopt};
  Uuid entry = journal.beginEntry("findings", JournalEntry::Kind::findings);
};

// The links on the way to the home and at it are the system's: what lies in
// the home moves to its Trash, is journalled where it was, and comes back.
TEST_F(LinkedHomeTest, WhatLiesInTheHomeMovesAndComesBack) {
  EXPECT_EQ(paths.home, real);
  EXPECT_EQ(paths.trash, real + "/.local/share/Trash");
  tree.file("data/ada/build/a.o", "a");
  tree.file("data/ada/old.iso", "iso");

  const VaultPlan plan = service().plan({"~/build", "~/old.iso"}, {"~"}, nullptr);
  ASSERT_EQ(plan.items.size(), 2u);
  for (const VaultPlanItem& item : plan.items) EXPECT_FALSE(item.denied) << item.requestedPath;
  const VaultMoveResult result = move(plan);
  EXPECT_TRUE(result.record.problems.empty());
  EXPECT_EQ(result.movedPaths, (std::set<std::string>{real + "/build", real + "/old.iso"}));
  EXPECT_EQ(test::readFile(real + "/.local/share/Trash/files/build/a.o"), "a");
  const std::vector<TrashedItem> moved = journal.entry(entry)->items;
  ASSERT_EQ(moved.size(), 2u);

  const TrashRestoreResult back = TrashRestore::restoreItems(moved, trash, *rules);
  EXPECT_EQ(back.restoredIDs.size(), 2u);
  EXPECT_EQ(test::readFile(real + "/build/a.o"), "a");
  EXPECT_EQ(test::readFile(real + "/old.iso"), "iso");
}

// A link inside the home is still refused, wherever it leads.
TEST_F(LinkedHomeTest, ALinkInsideTheHomeStaysRefused) {
  tree.file("data/ada/Projects/report.txt", "mine");
  tree.symlink(real + "/Projects", "data/ada/shortcut");
  const VaultPlan plan = service().plan({"~/shortcut/report.txt"}, {"~"}, nullptr);
  ASSERT_EQ(plan.items.size(), 1u);
  EXPECT_EQ(plan.items[0].denied, Refusal(RefusalKind::symlinkInPath));
  EXPECT_EQ(test::readFile(real + "/Projects/report.txt"), "mine");
}

}  // namespace
}  // namespace bm
