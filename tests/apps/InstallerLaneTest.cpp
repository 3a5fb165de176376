/*
 * Takes InstallerService through its three steps over a Downloads folder and snaps made in the
 * fixture. plan() sorts the files into items and refusals, the lane's revalidate() checks one item
 * again and throws when it no longer holds, and reclaim() moves the items that still pass and
 * records them in the journal. The plan's nonce and each file's identity tie the later steps to
 * the plan, so the tests change files or snaps between the calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "apps/AppsTestSupport.h"
#include "apps/InstallerService.h"
#include "base/CleanerError.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

// The lane's own checks, told through snaps (the installer names its snap
// and revision, so no package tool is run).
struct InstallerLaneTest : ::testing::Test {
  // Must come before the service, whose environment holds pointers to this world's journal and
  // Trash and reads its clock.
  test::LinuxAppsWorld world;
  test::AppHome& fixture = world.fixture;
  InstallerService service{world.linuxEnvironment()};

  // A snap downloaded before it was installed.
  std::string installedFrom(const std::string& snap, size_t bytes = 8192) {
    // The file is made before the snap on purpose: an app that is not newer than its installer is
    // refused. The "_1" in the name is the snap's revision.
    std::string path = fixture.addInstaller(snap + "_1.snap", bytes);
    world.linux.addSnap({.name = snap, .title = snap, .revision = "1"});
    return path;
  }
  std::optional<InstallerRefusal> reasonFor(const InstallerPlan& plan, const std::string& fileName) {
    for (const InstallerRefusedEntry& refused : plan.refused)
      if (refused.fileName == fileName) return refused.reason;
    // Also the answer for a file that was planned or not considered at all.
    return std::nullopt;
  }
  // An empty text means the re-check passed. Any other type of exception is not caught here and
  // fails the test.
  std::string deniedReason(const InstallerPlanItem& item, const std::string& nonce) {
    try {
      service.lane().revalidate(item, nonce);
      return "";
    } catch (const CleanerError& error) {
      EXPECT_EQ(error.kind(), CleanerError::Kind::SafetyViolation);
      return error.what();
    }
  }
};

TEST_F(InstallerLaneTest, PlansInstallersWhoseAppCameLater) {
  installedFrom("zed");
  installedFrom("foo", 20000);
  // These must show up neither as items nor as refusals: a hidden file, another last extension, no
  // extension, and formats that are no installers here.
  for (const char* ignored : {".foo_1.snap", "foo_1.snap.zip", "foo", "notes.txt", "Foo.dmg", "Foo.pkg"})
    fixture.addInstaller(ignored);

  InstallerPlan plan = service.plan();
  ASSERT_EQ(plan.items.size(), 2u);
  EXPECT_TRUE(plan.refused.empty());
  // zed was added first, so the order is not that of creation; foo is the larger file.
  EXPECT_EQ(plan.items[0].fileName, "foo_1.snap");
  EXPECT_EQ(plan.items[1].fileName, "zed_1.snap");
  const InstallerPlanItem& foo = plan.items[0];
  EXPECT_EQ(foo.path, fixture.downloads() + "/foo_1.snap");
  EXPECT_EQ(foo.matchedApp.name, "foo");
  EXPECT_EQ(foo.matchedApp.appId, "snap.foo");
  EXPECT_EQ(foo.matchedApp.installedAtSource, InstallDateSource::creation);
  // Each item carries the nonce of its plan, which the later steps compare.
  EXPECT_EQ(foo.planNonce, plan.planNonce);
  EXPECT_EQ(plan.totalBytes, plan.items[0].physicalBytes + plan.items[1].physicalBytes);
}

TEST_F(InstallerLaneTest, RefusesWhatIsNotAPlainUsedInstaller) {
  // Each entry from here on breaks one rule, so each refusal has a single cause: a folder, a link,
  // a second hard link, no content, no such snap, a late file, a lock.
  fixture.tree().dir("home/Downloads/tool_1.snap");
  fixture.tree().symlink(fixture.home() + "/elsewhere.snap", "home/Downloads/linked_1.snap");
  fixture.addInstaller("twice_1.snap");
  // The second name lies outside Downloads; the link count of the file itself gives it away.
  fixture.tree().hardlink("home/Downloads/twice_1.snap", "home/twice-copy");
  fixture.addInstaller("empty_1.snap", 0);
  fixture.addInstaller("unknown_1.snap");
  world.linux.addSnap({.name = "later", .title = "Later", .revision = "1"});
  // The snap is there already, and the file's date is set an hour ahead, so the install cannot
  // have come after it.
  fixture.age(fixture.addInstaller("later_1.snap"), Date::now().secondsSince1970 + 3600);  // changed after the install
  // A file cannot be locked everywhere, so the check below applies only where the lock took hold.
  const bool locked = fixture.lock(fixture.addInstaller("locked_1.snap"));

  InstallerPlan plan = service.plan();
  EXPECT_TRUE(plan.items.empty());
  EXPECT_EQ(reasonFor(plan, "tool_1.snap"), InstallerRefusal::notARegularFile);
  EXPECT_EQ(reasonFor(plan, "linked_1.snap"), InstallerRefusal::symbolicLink);
  EXPECT_EQ(reasonFor(plan, "twice_1.snap"), InstallerRefusal::multiplyLinked);
  EXPECT_EQ(reasonFor(plan, "empty_1.snap"), InstallerRefusal::empty);
  EXPECT_EQ(reasonFor(plan, "unknown_1.snap"), InstallerRefusal::noMatchingApp);
  EXPECT_EQ(reasonFor(plan, "later_1.snap"), InstallerRefusal::appNotNewerThanInstaller);
  if (locked) {
    EXPECT_EQ(reasonFor(plan, "locked_1.snap"), InstallerRefusal::locked);
  }
  // Only later_1.snap got as far as a matching app, so only its refusal can name one.
  for (const InstallerRefusedEntry& refused : plan.refused)
    EXPECT_EQ(refused.appName.has_value(), refused.fileName == "later_1.snap") << refused.fileName;
}

TEST_F(InstallerLaneTest, ADownloadFolderThatIsNotThereOrPlainIsAWarning) {
  InstallerPlan none = service.plan();
  EXPECT_EQ(none.warnings, std::vector<std::string>{"No Downloads folder at " + fixture.downloads()});
  // The link leads to a real folder in the same home and is still not followed; its warning
  // differs from that of a missing folder.
  fixture.tree().dir("home/Real");
  fixture.tree().symlink(fixture.home() + "/Real", "home/Downloads");
  EXPECT_EQ(service.plan().warnings,
            std::vector<std::string>{"Downloads is not a plain folder; installers there are not considered"});
}

TEST_F(InstallerLaneTest, TheRecheckRefusesEveryChange) {
  installedFrom("replaced");
  installedFrom("removed");
  installedFrom("same");
  InstallerPlan plan = service.plan();
  ASSERT_EQ(plan.items.size(), 3u);
  // Returns a copy, so a test can alter an item without touching the plan.
  auto item = [&](const std::string& name) {
    for (const InstallerPlanItem& i : plan.items)
      if (i.fileName == name) return i;
    throw std::invalid_argument(name);
  };

  // Rewritten in place, its old date put back: only the re-check's
  // identity tells.
  fixture.age(fixture.tree().file("home/Downloads/replaced_1.snap", "rewritten"), 1e9);
  // The installer file is unchanged, but its app is gone, so the match made by the plan no longer
  // holds.
  std::filesystem::remove_all(world.linux.systemRoot() + "/snap/removed");

  // The untouched item passes first, so the next refusal is due to the nonce alone.
  EXPECT_EQ(deniedReason(item("same_1.snap"), plan.planNonce), "");
  EXPECT_EQ(deniedReason(item("same_1.snap"), "another-plan"), "installer denied: stalePlan");
  EXPECT_EQ(deniedReason(item("replaced_1.snap"), plan.planNonce), "installer denied: identityChanged");
  EXPECT_EQ(deniedReason(item("removed_1.snap"), plan.planNonce), "installer denied: noMatchingApp");
  // The name must be a plain child of Downloads: not the parent, not a path, not empty.
  for (const char* bad : {"..", "a/b.snap", ""}) {
    InstallerPlanItem odd = item("same_1.snap");
    odd.fileName = bad;
    EXPECT_EQ(deniedReason(odd, plan.planNonce), "installer denied: notInDownloads") << bad;
  }
}

TEST_F(InstallerLaneTest, ReclaimMovesTheUnchangedOnesIntoOneJournalEntry) {
  installedFrom("first");
  installedFrom("second");
  installedFrom("third");
  InstallerPlan plan = service.plan();
  ASSERT_EQ(plan.items.size(), 3u);
  // Changes one of the three after planning. The other two must still be moved, so one refusal
  // does not stop the run.
  fixture.age(fixture.tree().file("home/Downloads/second_1.snap", "rewritten"), 1e9);

  // The caller opens the journal entry, and reclaim adds its items to it.
  const Uuid entry = world.journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
  InstallerService::Reclaimed moved = service.reclaim(plan.items, plan.planNonce, JournalContext{entry, "Installers"});
  EXPECT_EQ(moved.count, 2);
  // Only the moved files count: the first and the third, not the rewritten second.
  EXPECT_EQ(moved.bytes, plan.items[0].physicalBytes + plan.items[2].physicalBytes);
  ASSERT_EQ(moved.record.problems.size(), 1u);
  EXPECT_EQ(moved.record.problems[0].path, plan.items[1].path);
  // The refused file is reported with its reason and, as checked below, stays where it was.
  EXPECT_EQ(moved.record.find(plan.items[1].path)->refusal, Refusal(RefusalKind::identityChanged));
  EXPECT_FALSE(test::pathExists(plan.items[0].path));
  EXPECT_TRUE(test::pathExists(plan.items[1].path));
  const JournalEntry recorded = *world.journal.entry(entry);
  // The journal holds the two moved files only; the refusal is in the returned record.
  ASSERT_EQ(recorded.items.size(), 2u);
  EXPECT_EQ(recorded.items[0].group, "Installers");
  EXPECT_FALSE(recorded.items[0].identityToken.empty());

  // Nothing to move: no call, no journal.
  EXPECT_EQ(service.reclaim({}, plan.planNonce, JournalContext{entry, "Installers"}), InstallerService::Reclaimed{});
  // This file was also rewritten, yet the reason is now the stale plan: the nonce is judged before
  // the identity.
  InstallerService::Reclaimed stale = service.reclaim({plan.items[1]}, "old", std::nullopt);
  ASSERT_EQ(stale.record.items.size(), 1u);
  EXPECT_EQ(stale.record.items[0].refusal, Refusal(RefusalKind::stalePlan));
}

}  // namespace
}  // namespace bm
