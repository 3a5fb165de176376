/*
 * Drives BookmarkManager through requests for the home and Applications folders, with a fake
 * picker standing in for the dialog. A request shows a panel, checks the picked folder against the
 * expected one, stores a bookmark and starts access; the tests follow that path through the
 * completion's answer, the lines printed to stdout, the store's keys and the manager's record of
 * active access. Fixture folders live in a temporary tree, so real ones are not involved.
 */
#include <gtest/gtest.h>

#include "model/BookmarkManager.h"
#include "platform/PreferenceStore.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// Answers every panel at once with a preset pick and remembers the panel.
class FakePicker final : public FolderPicker {
 public:
  // An empty answer stands for a cancelled panel.
  std::optional<std::string> answer;
  std::vector<FolderPanel> panels;
  void pickFolder(const FolderPanel& panel, Completion done) override {
    panels.push_back(panel);
    done(answer);
  }
};

class BookmarkManagerTest : public testing::Test {
 protected:
  test::TempTree tree;
  PreferenceStore store{tree.path("preferences.json")};
  std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
  std::string home = tree.dir("home/ann");
  std::string applications = tree.dir("Applications");
  // Declared last because it is built from the store, folders and picker above. The second value
  // comes back as the home panel's start directory, and "ann" appears in that panel's message.
  BookmarkManager manager{store, {home, tree.path("home"), applications, tree.root(), "ann"}, picker};

  // Runs one request; returns the completion's answer and the log lines.
  std::pair<std::optional<bool>, std::string> request(BookmarkType type, std::optional<std::string> pick) {
    picker->answer = std::move(pick);
    // Stays empty until the completion runs, so "never called" can be told from a refusal, which
    // is false. The lambda writes to this local by reference; that works because FakePicker
    // answers before pickFolder returns.
    std::optional<bool> granted;
    testing::internal::CaptureStdout();
    manager.requestAccess(type, [&](bool ok) {
      EXPECT_FALSE(granted) << "completion called twice";
      granted = ok;
    });
    return {granted, testing::internal::GetCapturedStdout()};
  }
};

TEST_F(BookmarkManagerTest, PanelCarriesTheTypesTexts) {
  // Both requests are cancelled, as only the recorded panels matter here.
  request(BookmarkType::home, std::nullopt);
  request(BookmarkType::applications, std::nullopt);
  ASSERT_EQ(picker->panels.size(), 2u);
  EXPECT_EQ(picker->panels[0].title, "Select Your Home Folder");
  EXPECT_EQ(picker->panels[0].message,
            "Select your home folder (ann) so Brindlemoor can find your biggest files and folders.");
  EXPECT_EQ(picker->panels[0].prompt, "Grant Access");
  EXPECT_EQ(picker->panels[0].startDirectory, tree.path("home"));
  EXPECT_EQ(picker->panels[1].title, "Select Applications Folder");
  EXPECT_EQ(picker->panels[1].message, "Select the Applications folder to allow Brindlemoor to find installed apps.");
  EXPECT_TRUE(picker->panels[1].canChooseDirectories);
  EXPECT_FALSE(picker->panels[1].canChooseFiles);
}

TEST_F(BookmarkManagerTest, GrantingTheHomeFolderStoresItAndStartsAccess) {
  // The trailing slash must not reach the store or the active access: both hold the plain path.
  auto [granted, log] = request(BookmarkType::home, home + "/");
  EXPECT_EQ(granted, true);
  EXPECT_EQ(log, "BookmarkManager: Bookmark created for ~\nBookmarkManager: Started accessing ~\n");
  EXPECT_EQ(store.dataValue("com.brindlemoor.homeBookmark"), home);
  EXPECT_TRUE(store.contains("com.brindlemoor.homeBookmark.grantedAt"));
  EXPECT_EQ(manager.activeAccess().at(BookmarkType::home), home);
  EXPECT_EQ(manager.openAccessCount(), 1);
}

TEST_F(BookmarkManagerTest, AParentFolderIsAcceptedAndGranted) {
  auto [granted, log] = request(BookmarkType::home, tree.path("home"));
  EXPECT_EQ(granted, true);
  // Access is held on the folder the user picked, not on the home folder inside it.
  EXPECT_EQ(manager.activeAccess().at(BookmarkType::home), tree.path("home"));
}

TEST_F(BookmarkManagerTest, OtherPicksAreRefusedAndStoreNothing) {
  // "home/annex" shares its leading text with "home/ann" but is a sibling, so it must not pass for
  // the home folder or a parent.
  tree.dir("home/annex");
  tree.dir("Applications/Tool.app");
  struct Case {
    BookmarkType type;
    std::string pick;
    std::string expected;
  };
  // Four ways to miss: a sibling, an unrelated folder, the file system root, which is refused
  // although the home lies below it, and a child of the expected folder. Being inside the expected
  // folder is not enough; only the folder itself or an accepted parent will do.
  for (const Case& c : {Case{BookmarkType::home, tree.path("home/annex"), home},
                        Case{BookmarkType::home, applications, home}, Case{BookmarkType::home, "/", home},
                        Case{BookmarkType::applications, applications + "/Tool.app", applications}}) {
    auto [granted, log] = request(c.type, c.pick);
    EXPECT_EQ(granted, false) << c.pick;
    EXPECT_EQ(log, "BookmarkManager: User selected " + c.pick + ", expected " + c.expected + " or a parent\n");
  }
  EXPECT_FALSE(store.contains("com.brindlemoor.homeBookmark"));
  EXPECT_FALSE(store.contains("com.brindlemoor.applicationsBookmark"));
  EXPECT_TRUE(manager.activeAccess().empty());
}

TEST_F(BookmarkManagerTest, CancellingPrintsNothing) {
  // Cancelling still completes with false, as a refusal does; only the empty log tells the two
  // apart.
  auto [granted, log] = request(BookmarkType::applications, std::nullopt);
  EXPECT_EQ(granted, false);
  EXPECT_EQ(log, "");
}

TEST_F(BookmarkManagerTest, AFolderThatIsGoneCannotBeBookmarked) {
  // The pick equals this manager's home folder, so it passes the check of the selection, and the
  // request fails only when the bookmark is made. The completion must still report false.
  BookmarkManager missing{store, {tree.path("nowhere"), tree.root(), applications, "/", "ann"}, picker};
  picker->answer = tree.path("nowhere");
  std::optional<bool> granted;
  testing::internal::CaptureStdout();
  missing.requestAccess(BookmarkType::home, [&](bool ok) { granted = ok; });
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "BookmarkManager: Failed to create bookmark for ~: No such file or directory\n");
  EXPECT_EQ(granted, false);
  EXPECT_FALSE(store.contains("com.brindlemoor.homeBookmark"));
}

TEST_F(BookmarkManagerTest, ClearingStopsAccessAndKeepsTheGrantDate) {
  request(BookmarkType::applications, applications);
  testing::internal::CaptureStdout();
  manager.clearBookmark(BookmarkType::applications);
  // Access is stopped before the bookmark is cleared, and the log has to show that order.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "BookmarkManager: Stopped accessing /Applications\nBookmarkManager: Cleared bookmark for /Applications\n");
  EXPECT_FALSE(store.contains("com.brindlemoor.applicationsBookmark"));
  EXPECT_TRUE(store.contains("com.brindlemoor.applicationsBookmark.grantedAt"));
  EXPECT_EQ(manager.openAccessCount(), 0);
}

TEST_F(BookmarkManagerTest, ClearingAnUngrantedTypeOnlySaysCleared) {
  testing::internal::CaptureStdout();
  manager.clearBookmark(BookmarkType::home);
  // No access was open, so the "Stopped accessing" line is absent, yet clearing still reports
  // itself.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "BookmarkManager: Cleared bookmark for ~\n");
}

TEST_F(BookmarkManagerTest, ANewManagerStartsWithoutAccess) {
  request(BookmarkType::home, home);
  // Shares the store with the first manager, so the bookmark is there to be found; building a
  // manager must neither open access from it nor remove it.
  BookmarkManager restarted{store, {home, tree.path("home"), applications, "/", "ann"}, picker};
  EXPECT_TRUE(restarted.activeAccess().empty());
  EXPECT_EQ(store.dataValue("com.brindlemoor.homeBookmark"), home);
}

TEST_F(BookmarkManagerTest, RawValuesRoundTrip) {
  // The raw value is also the key the bookmark is stored under, so changing it would orphan stored
  // grants.
  EXPECT_EQ(parseBookmarkType("com.brindlemoor.homeBookmark"), BookmarkType::home);
  EXPECT_EQ(parseBookmarkType(rawValue(BookmarkType::applications)), BookmarkType::applications);
  EXPECT_FALSE(parseBookmarkType("com.brindlemoor.other"));
}

}  // namespace
}  // namespace bm
