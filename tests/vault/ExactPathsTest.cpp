#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "fs/PathPolicy.h"
#include "platform/FreedesktopTrash.h"
#include "support/TempTree.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

std::vector<MountEntry> noMounts() {
  return {};
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Items whose former folder was named with bytes that are not UTF-8, moved
// by the Trash and journalled in journal.json, as a later start reads them.
class ExactPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original = tree.file("home/bad\xff dir/item", "mine");
    const TrashMoveOutcome outcome = trash.trashItems({original}).at(0);
    ASSERT_TRUE(outcome.trashedPath) << static_cast<int>(outcome.failure.value_or(TrashFailure{}).step);
    trashed = *outcome.trashedPath;
    std::filesystem::remove(tree.path("home/bad\xff dir"));  // the folder went too
  }

  std::vector<TrashedItem> journalled(const std::function<std::string(std::string)>& edit = {}) {
    {
      ReclaimJournal journal(journalPath);
      const Uuid id = journal.beginEntry("findings", JournalEntry::Kind::findings);
      journal.appendItems(trashedItemsFromMoves({{original, trashed}}, {{original, 4}}, "g", {}), id);
    }
    if (edit) tree.file("support/journal.json", edit(test::readFile(journalPath)));
    ReclaimJournal reopened(journalPath);
    reopened.load();
    return reopened.entries().at(0).items;
  }

  test::TempTree tree;
  FreedesktopTrash trash{tree.path("home/.local/share/Trash"), noMounts};
  PathPolicy policy{HomePaths{tree.path("home"), tree.path("home/.local/share/Trash")}};
  std::string journalPath = tree.path("support/journal.json");
  std::string original;
  std::string trashed;
};

TEST_F(ExactPathsTest, PutBackRemakesTheFolderWithItsExactName) {
  const TrashRestoreResult result = TrashRestore::restoreItems(journalled(), trash, policy);
  EXPECT_TRUE(result.skipped.empty()) << logText(result.reasons.front());
  EXPECT_EQ(test::readFile(original), "mine");
  EXPECT_EQ(namesIn(tree.path("home")), (std::vector<std::string>{".local", "bad\xff dir"}));
}

// A journal written before the exact bytes were kept holds U+FFFD in their
// place. Put Back then goes only where the Trash's own information says, and
// never makes a folder named with U+FFFD.
TEST_F(ExactPathsTest, AnOlderRecordGoesBackOnlyWhereTheTrashSaysExactly) {
  auto withoutBytes = [](std::string text) {
    const size_t at = text.find(",\"originalPathBytes\"");
    const size_t end = text.find('"', text.find(':', at) + 2) + 1;
    return text.erase(at, end - at);
  };
  const std::vector<TrashedItem> older = journalled(withoutBytes);
  ASSERT_EQ(older.at(0).originalPath, tree.path("home/bad\xef\xbf\xbd dir/item"));

  trash.removeInfoFor(trashed);  // no information: no way to know the bytes
  TrashRestoreResult result = TrashRestore::restoreItems(older, trash, policy);
  ASSERT_EQ(result.reasons.size(), 1u);
  EXPECT_EQ(result.reasons[0].kind, PutBackReason::Kind::notUtf8) << logText(result.reasons[0]);
  EXPECT_EQ(namesIn(tree.path("home")), std::vector<std::string>{".local"});
  EXPECT_EQ(test::readFile(trashed), "mine");

  tree.file("home/.local/share/Trash/info/item.trashinfo",
            "[Trash Info]\nPath=" + encodeTrashInfoPath(original) + "\nDeletionDate=2026-01-01T00:00:00\n");
  result = TrashRestore::restoreItems(older, trash, policy);
  EXPECT_TRUE(result.skipped.empty()) << logText(result.reasons.front());
  EXPECT_EQ(test::readFile(original), "mine");
  EXPECT_EQ(namesIn(tree.path("home")), (std::vector<std::string>{".local", "bad\xff dir"}));
}

}  // namespace
}  // namespace bm
