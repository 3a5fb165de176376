#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "app/PermissionsPane.h"
#include "model/BookmarkManager.h"
#include "model/FolderPicker.h"
#include "platform/PreferenceStore.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using State = PermissionStatusView::RowState;

// Picks the folder it was given, later, like a dialog.
struct PickingPicker : FolderPicker {
  std::optional<std::string> answer;
  void pickFolder(const FolderPanel&, Completion done) override {
    QTimer::singleShot(0, [done, answer = answer] { done(answer); });
  }
};

struct PermissionsWorld {
  test::TempTree tree{"bm-permissions-"};
  PreferenceStore preferences{tree.path("preferences.json")};
  std::string home = tree.dir("home");
  std::shared_ptr<PickingPicker> picker = std::make_shared<PickingPicker>();
  BookmarkManager bookmarks{preferences, {home, tree.root(), tree.path("Applications"), "/", "me"}, picker};
};

TEST(PermissionsTest, RowsFollowTheStoredGrants) {
  PermissionsWorld world;
  PermissionStatusView pane(world.bookmarks, world.preferences);
  EXPECT_EQ(pane.state(BookmarkType::home), State::choose);
  // No Applications folder here: nothing can be chosen for it.
  EXPECT_EQ(pane.state(BookmarkType::applications), State::unavailable);

  world.picker->answer = world.home;
  pane.choose(BookmarkType::home);
  ASSERT_TRUE(test::waitUntil([&] { return pane.state(BookmarkType::home) == State::granted; }));

  world.tree.dir("Applications");
  pane.refresh();
  EXPECT_EQ(pane.state(BookmarkType::applications), State::choose);

  // A refused pick grants nothing.
  world.picker->answer = world.tree.path("elsewhere");
  world.tree.dir("elsewhere");
  pane.choose(BookmarkType::applications);
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();  // the pick, then the refresh
  EXPECT_EQ(pane.state(BookmarkType::applications), State::choose);
}

TEST(PermissionsTest, RevokingEverythingShowsChooseAgain) {
  PermissionsWorld world;
  world.preferences.setData(rawValue(BookmarkType::home), world.home);
  world.preferences.setBool("com.brindlemoor.onboardingCompleted", true);
  world.preferences.setBool("bm.onboarding.v2.completed", true);
  PermissionStatusView pane(world.bookmarks, world.preferences);
  EXPECT_EQ(pane.state(BookmarkType::home), State::granted);
  pane.revokeEverything();
  EXPECT_EQ(pane.state(BookmarkType::home), State::choose);
  EXPECT_FALSE(world.preferences.contains(rawValue(BookmarkType::home)));
  EXPECT_FALSE(world.preferences.contains("com.brindlemoor.onboardingCompleted"));
  EXPECT_EQ(world.preferences.boolValue("bm.onboarding.v2.completed"), true);
}

TEST(PermissionsTest, AGrantOfAFolderThatIsGoneIsNotGranted) {
  PermissionsWorld world;
  world.preferences.setData(rawValue(BookmarkType::home), world.tree.path("gone"));
  PermissionStatusView pane(world.bookmarks, world.preferences);
  EXPECT_EQ(pane.state(BookmarkType::home), State::choose);
}

TEST(PermissionsTest, AChoiceLandingAfterThePaneIsGoneTouchesNothing) {
  PermissionsWorld world;
  world.picker->answer = world.home;
  auto pane = std::make_unique<PermissionStatusView>(world.bookmarks, world.preferences);
  pane->choose(BookmarkType::home);
  pane.reset();
  ASSERT_TRUE(test::waitUntil([&] { return world.bookmarks.grantedFolder(BookmarkType::home).has_value(); }));
}

}  // namespace
}  // namespace bm
