#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeTrash.h"
#include "fs/PathPolicy.h"
#include "support/TempTree.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

// An item recorded right in the download folder goes back as an installer
// does; one recorded inside a folder there is the user's, and Put Back
// leaves it in the Trash as the judge of its path alone says, though the
// run judges the items of one folder by their names.
TEST(PutBackIntoDownloadsTest, OnlyTheDownloadFoldersOwnEntriesGoBack) {
  test::TempTree tree;
  test::FakeTrash trash(tree.path("trash"));
  const PathPolicy policy(HomePaths{tree.path("home"), tree.path("trash")});
  const PutBackPlaces places(policy);
  tree.dir("home/Downloads/sub");
  const std::vector<std::string> recorded = {"Downloads/sub/inner",        "Downloads/sub/notes.txt",
                                             "Downloads/Code Cache/index", "Downloads/cache/data_1",
                                             "Downloads/setup.deb",        "Downloads/sub2"};
  std::vector<TrashedItem> items;
  for (const std::string& relative : recorded) {
    const std::string inTrash = tree.file("trash/files/t" + std::to_string(items.size()), "x");
    TrashedItem item;
    item.originalPath = tree.path("home/" + relative);
    item.trashPath = inTrash;
    item.bytes = 1;
    item.identityToken = TrashRestore::identityToken(inTrash).value();
    item.group = "g";
    items.push_back(item);
  }

  const TrashRestoreResult result = TrashRestore::restoreItems(items, trash, places);

  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].originalPath);
    const bool installer = i >= 4;
    EXPECT_EQ(result.restoredIDs.count(items[i].trashPath), installer ? 1u : 0u);
    EXPECT_EQ(test::pathExists(items[i].originalPath), installer);
    if (installer) continue;
    EXPECT_TRUE(test::pathExists(items[i].trashPath));
    const auto skipped = std::find(result.skipped.begin(), result.skipped.end(), items[i].originalPath);
    ASSERT_NE(skipped, result.skipped.end());
    EXPECT_EQ(result.reasons[skipped - result.skipped.begin()].kind, PutBackReason::Kind::personal);
    EXPECT_EQ(putBackRefusal(places, items[i].originalPath), PutBackReason{PutBackReason::Kind::personal});
  }
  // No folder was made for an item that stayed.
  EXPECT_FALSE(test::pathExists(tree.path("home/Downloads/Code Cache")));
  EXPECT_FALSE(test::pathExists(tree.path("home/Downloads/cache")));
}

}  // namespace
}  // namespace bm
