/*
 * Recycles one existing and one absent path in a single call, then checks the outcome against the
 * disk: one failure must not keep the other item from moving.
 */
#include <gtest/gtest.h>

#include "platform/FreedesktopTrash.h"
#include "support/TempTree.h"
#include "vault/Recycle.h"

namespace bm {
namespace {

TEST(RecycleTest, ReportsWhereEachMovedItemLandedAndWhyOthersStayed) {
  test::TempTree tree;
  FreedesktopTrash trash(tree.path("data/Trash"));
  const std::string kept = tree.file("home/a.log", "a");
  // Only names a path and creates nothing there, so this item must fail.
  const std::string missing = tree.path("home/gone.log");

  const RecycleOutcome outcome = recycleURLs({kept, missing}, trash);
  ASSERT_EQ(outcome.moved.size(), 1u);
  const std::string landed = outcome.moved.at(kept);
  EXPECT_EQ(landed, tree.path("data/Trash/files/a.log"));
  EXPECT_EQ(test::readFile(landed), "a");
  EXPECT_FALSE(test::pathExists(kept));
  EXPECT_TRUE(test::pathExists(tree.path("data/Trash/info/a.log.trashinfo")));
  // Ends the test when no error came back, because the next line dereferences it.
  ASSERT_TRUE(outcome.error);
  EXPECT_NE(outcome.error->find(missing), std::string::npos) << *outcome.error;

  // No input is no failure: the outcome equals a default-constructed one.
  EXPECT_EQ(recycleURLs({}, trash), RecycleOutcome{});
}

}  // namespace
}  // namespace bm
