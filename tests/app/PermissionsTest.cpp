#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <set>

#include "app/PermissionsPane.h"
#include "kit/BMText.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using State = PermissionStatusView::RowState;

// Folders the account "cannot list", by path: tests run as any user, so the
// listing itself is scripted.
struct PermissionsWorld {
  test::TempTree tree{"bm-permissions-"};
  std::string home = tree.dir("home");
  std::set<std::string> unreadable;
  PermissionStatusView::CanList canList = [this](const std::string& path) { return !unreadable.contains(path); };

  PermissionStatusView::Folders folders(std::vector<std::string> applications) { return {home, applications}; }
  static bool checked(const PermissionStatusView& pane) {
    return pane.state(FolderRow::home) != State::checking && pane.state(FolderRow::applications) != State::checking;
  }
};

TEST(PermissionsTest, ReadableFoldersShowGrantedOnceThePaneHasLooked) {
  PermissionsWorld world;
  const std::string apps = world.tree.dir("home/.local/share/applications");
  PermissionStatusView pane(world.folders({apps, world.tree.path("missing")}), world.canList);
  EXPECT_EQ(pane.state(FolderRow::home), State::checking);
  pane.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return PermissionsWorld::checked(pane); }));
  EXPECT_EQ(pane.state(FolderRow::home), State::granted);
  EXPECT_EQ(pane.state(FolderRow::applications), State::granted);  // the missing folder is not counted
  EXPECT_TRUE(pane.fixText(FolderRow::home).isEmpty());
  // The second row names the app folders it looked in.
  QStringList shown;
  for (const BMText* text : pane.findChildren<BMText*>()) shown << text->text();
  EXPECT_TRUE(shown.contains("App folders")) << shown.join(" | ").toStdString();
  EXPECT_FALSE(shown.contains("Applications"));
}

TEST(PermissionsTest, AnUnreadableFolderSaysWhatToRun) {
  PermissionsWorld world;
  const std::string flatpak = world.tree.dir("home/.local/share/flatpak");
  world.unreadable = {world.home, flatpak};
  PermissionStatusView pane(world.folders({world.tree.dir("apps"), flatpak}), world.canList);
  pane.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return PermissionsWorld::checked(pane); }));
  EXPECT_EQ(pane.state(FolderRow::home), State::unreadable);
  EXPECT_EQ(pane.state(FolderRow::applications), State::unreadable);
  EXPECT_EQ(pane.fixText(FolderRow::applications).toStdString(),
            "Brindlemoor can\u2019t list ~/.local/share/flatpak. To let it read there: chmod u+rx "
            "~/.local/share/flatpak");
  EXPECT_EQ(pane.fixText(FolderRow::home).toStdString(),
            "Brindlemoor can\u2019t list ~. To let it read there: chmod u+rx ~");

  // Fixed: the next look shows it granted and the sentence goes.
  world.unreadable.clear();
  pane.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return pane.state(FolderRow::applications) == State::granted; }));
  EXPECT_TRUE(pane.fixText(FolderRow::applications).isEmpty());
}

TEST(PermissionsTest, NoApplicationFolderAtAllIsNotOnThisComputer) {
  PermissionsWorld world;
  PermissionStatusView pane(world.folders({world.tree.path("none")}), world.canList);
  pane.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return PermissionsWorld::checked(pane); }));
  EXPECT_EQ(pane.state(FolderRow::applications), State::unavailable);
}

TEST(PermissionsTest, TheCommandIsWrittenAgainstTheHomeAndQuotedWhenItMustBe) {
  struct Case {
    std::string folder;
    bool own;
    std::string command;
  };
  for (const Case& c : std::vector<Case>{
           {"/home/ann", true, "chmod u+rx ~"},
           {"/home/ann/Media", true, "chmod u+rx ~/Media"},
           {"/home/ann/My Apps", true, "chmod u+rx '/home/ann/My Apps'"},
           {"/home/ann/it's; rm -rf ~", true, "chmod u+rx '/home/ann/it'\\''s; rm -rf ~'"},
           {"/var/lib/flatpak", false, "sudo chmod o+rx /var/lib/flatpak"},
           {"/home/annex", false, "sudo chmod o+rx /home/annex"},
       })
    EXPECT_EQ(readAccessCommand(c.folder, "/home/ann", c.own), c.command) << c.folder;
}

// The pane checks on a worker; it is closed while the check runs, and the
// answer lands afterwards: dropped, and a later pane still answers.
TEST(PermissionsTest, AnAnswerLandingAfterThePaneIsGoneTouchesNothing) {
  PermissionsWorld world;
  std::promise<void> checking;
  std::shared_future<void> released = checking.get_future().share();
  auto checked = std::make_shared<std::atomic<int>>(0);
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> worker = token;
  auto pane = std::make_unique<PermissionStatusView>(world.folders({}), [released, checked, token](const std::string&) {
    released.wait();
    ++*checked;
    return true;
  });
  token.reset();
  pane->refresh();
  pane.reset();
  checking.set_value();
  // The worker let go of its check once it had handed its answer over.
  ASSERT_TRUE(test::waitUntil([&] { return worker.expired(); }));
  EXPECT_GE(checked->load(), 1);  // the answer came after the pane went
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();

  PermissionStatusView later(world.folders({}), [](const std::string&) { return true; });
  test::SignalCounter refreshed(&later, &PermissionStatusView::refreshed);
  later.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return refreshed.count() == 1; }));
  EXPECT_EQ(later.state(FolderRow::home), State::granted);
}

}  // namespace
}  // namespace bm
