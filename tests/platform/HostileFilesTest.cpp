#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/FreedesktopTrash.h"
#include "platform/HomePaths.h"
#include "platform/LoginItem.h"
#include "platform/PreferenceStore.h"
#include "platform/UserDirectories.h"
#include "support/HostileFiles.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::Hostile;

std::vector<std::string> movedAside(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind(name + ".unreadable-", 0) == 0) found.push_back(entry.path());
  return found;
}

// A hostile preferences file leaves the store empty and is moved aside
// before the first save; the app neither hangs nor crashes.
TEST(HostileFilesTest, PreferencesStartEmptyAndTheFileIsMovedAside) {
  for (Hostile kind : test::kHostileFiles) {
    SCOPED_TRACE(test::nameOf(kind));
    test::TempTree tree;
    const std::string path = tree.path("preferences.json");
    test::makeHostile(kind, path);
    ASSERT_TRUE(test::finishesWithoutWaiting(path, [&] {
      PreferenceStore store(path);
      EXPECT_FALSE(store.contains("anything"));
      store.setBool("companion.tray", true);
      store.flush();
      EXPECT_EQ(store.lastSaveError(), std::nullopt);
    }));
    EXPECT_EQ(PreferenceStore(path).boolValue("companion.tray"), true);
    const auto aside = movedAside(tree.root(), "preferences.json");
    ASSERT_EQ(aside.size(), 1u);
    struct stat st;
    ASSERT_EQ(lstat(aside[0].c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), kind == Hostile::linkToDevZero) << "the link itself is moved, not what it names";
  }
}

// Configuration files of the desktop that are no small regular file are
// ignored.
TEST(HostileFilesTest, DesktopFilesThatAreNoSmallFileAreIgnored) {
  test::TempTree tree;
  const HomePaths home = HomePaths::forFixture(tree.root());
  tree.dir(".config/autostart");
  for (Hostile kind : {Hostile::fifo, Hostile::sparseGiB, Hostile::linkToDevZero}) {
    SCOPED_TRACE(test::nameOf(kind));
    const std::string dirs = tree.path(".config/user-dirs.dirs");
    std::filesystem::remove(dirs);
    test::makeHostile(kind, dirs);
    EXPECT_TRUE(test::finishesWithoutWaiting(dirs, [&] { EXPECT_TRUE(userDirectories(home).empty()); }));

    LoginItem item(tree.path(".config/autostart"), "/usr/bin/brindlemoor");
    std::filesystem::remove(item.filePath());
    test::makeHostile(kind, item.filePath());
    EXPECT_TRUE(test::finishesWithoutWaiting(item.filePath(),
                                             [&] { EXPECT_EQ(item.status(), LoginItem::Status::notRegistered); }));
  }
}

// Trash information that is no small regular file is passed over when the
// Trash is listed.
TEST(HostileFilesTest, TrashInformationThatIsNoSmallFileIsPassedOver) {
  test::TempTree tree;
  const std::string trashPath = tree.path("home/.local/share/Trash");
  FreedesktopTrash trash(trashPath, [] { return std::vector<MountEntry>{}; });
  ASSERT_TRUE(trash.trashItems({tree.file("home/kept", "k")}).at(0).trashedPath);
  for (Hostile kind : {Hostile::fifo, Hostile::sparseGiB, Hostile::linkToDevZero}) {
    const std::string name = std::string("hostile-") + std::to_string(static_cast<int>(kind));
    tree.file("home/.local/share/Trash/files/" + name, "x");
    test::makeHostile(kind, trashPath + "/info/" + name + ".trashinfo");
  }
  EXPECT_TRUE(test::finishesWithoutWaiting(trashPath + "/info/hostile-0.trashinfo", [&] {
    const auto listed = trash.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].originalPath, tree.path("home/kept"));
  }));
}

}  // namespace
}  // namespace bm
