/*
 * Moves real files in a temporary tree into a freedesktop Trash and asks TrashRestore to put them
 * back, then checks the disk on both sides. Each test creates a file, records its move through
 * trashOne, changes the destination where the case calls for it, and restores with the same trash
 * and policy. The record carries the trash path and an identity token taken after the move, so it
 * can only be built once the file is in the Trash.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "fs/PathPolicy.h"
#include "platform/FreedesktopTrash.h"
#include "support/TempTree.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

// Gives the Trash an empty mount table, so the tests do not depend on the mounts of the machine
// they run on.
std::vector<MountEntry> noMounts() {
  return {};
}

// Items moved by the freedesktop Trash and put back by the app's one Put
// Back path, as the journal recorded them.
struct PutBackFromTheTrash : ::testing::Test {
  // Members are built in this order and each uses the ones before it: home needs tree, and trash
  // and policy need both paths.
  test::TempTree tree;
  std::string home = tree.dir("home");
  std::string trashPath = home + "/.local/share/Trash";
  FreedesktopTrash trash{trashPath, noMounts};
  PathPolicy policy{HomePaths{home, trashPath}};

  TrashedItem trashOne(const std::string& path) {
    const std::vector<TrashMoveOutcome> outcomes = trash.trashItems({path});
    // A failed move leaves trashPath empty, which is why the tests assert on it before restoring.
    EXPECT_EQ(outcomes.size(), 1u);
    TrashedItem item;
    item.originalPath = path;
    item.trashPath = outcomes.at(0).trashedPath.value_or("");
    item.bytes = 1;
    item.identityToken = TrashRestore::identityToken(item.trashPath).value_or("");
    item.group = "g";
    return item;
  }
  std::vector<std::string> entries(const std::string& folder) { return test::namesIn(folder); }
};

// What the Trash wrote for a name that is awkward in its information file
// brings the item back under that very name, and its information goes.
TEST_F(PutBackFromTheTrash, BringsAwkwardNamesBackWhole) {
  // The name "100%25 sure" holds a literal percent sign: decoding it without having encoded it
  // first would give "100% sure", another file.
  const std::string names[] = {"plain.txt",         "with space",  "new\nline",
                               "bad\xff\xfe bytes", "100%25 sure", "caf\xC3\xA9"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string original = tree.file("home/docs/" + name, "contents of " + name);
    const TrashedItem item = trashOne(original);
    ASSERT_FALSE(item.trashPath.empty());
    const TrashRestoreResult result = TrashRestore::restoreItems({item}, trash, policy);
    EXPECT_EQ(result.restoredIDs, std::set<std::string>{item.trashPath});
    EXPECT_EQ(test::readFile(original), "contents of " + name);
    EXPECT_FALSE(test::pathExists(item.trashPath));
  }
  EXPECT_TRUE(entries(trashPath + "/info").empty());
  EXPECT_TRUE(trash.list().empty());
}

// Never over an item that took its place; the item and its information stay.
TEST_F(PutBackFromTheTrash, NeverOverwritesAndKeepsTheInformation) {
  const std::string original = tree.file("home/report.txt", "old");
  const TrashedItem item = trashOne(original);
  ASSERT_FALSE(item.trashPath.empty());
  tree.file("home/report.txt", "new");
  const TrashRestoreResult result = TrashRestore::restoreItems({item}, trash, policy);
  EXPECT_TRUE(result.restoredIDs.empty());
  EXPECT_EQ(result.reasons, std::vector<PutBackReason>{PutBackReason::Kind::nameTaken});
  EXPECT_EQ(test::readFile(original), "new");
  EXPECT_EQ(test::readFile(item.trashPath), "old");
  EXPECT_EQ(trash.list().size(), 1u);
}

TEST_F(PutBackFromTheTrash, RecreatesMissingFoldersPrivately) {
  const std::string original = tree.file("home/deep/er/file", "x");
  const TrashedItem item = trashOne(original);
  ASSERT_FALSE(item.trashPath.empty());
  // The inner folder goes first because rmdir takes only empty folders; its success also shows
  // that the file has left.
  ASSERT_EQ(rmdir(tree.path("home/deep/er").c_str()), 0);
  ASSERT_EQ(rmdir(tree.path("home/deep").c_str()), 0);
  const TrashRestoreResult result = TrashRestore::restoreItems({item}, trash, policy);
  EXPECT_EQ(result.restoredIDs.size(), 1u);
  EXPECT_EQ(test::readFile(original), "x");
  for (const char* folder : {"home/deep", "home/deep/er"}) {
    struct stat st;
    ASSERT_EQ(stat(tree.path(folder).c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_TRUE(entries(trashPath + "/info").empty());
}

// A destination folder swapped for a link leads nowhere.
TEST_F(PutBackFromTheTrash, NeverThroughALinkedFolder) {
  const std::string original = tree.file("home/docs/report.txt", "mine");
  const TrashedItem item = trashOne(original);
  ASSERT_FALSE(item.trashPath.empty());
  tree.dir("outside/docs");
  // The link's target is a real, writable docs folder, so a restore that followed the link would
  // succeed and leave report.txt outside home.
  ASSERT_EQ(rmdir((home + "/docs").c_str()), 0);
  tree.symlink(tree.path("outside/docs"), "home/docs");
  const TrashRestoreResult result = TrashRestore::restoreItems({item}, trash, policy);
  EXPECT_EQ(result.skipped, std::vector<std::string>{original});
  EXPECT_FALSE(test::pathExists(tree.path("outside/docs/report.txt")));
  EXPECT_EQ(test::readFile(item.trashPath), "mine");
}

}  // namespace
}  // namespace bm
