#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/AppsTestSupport.h"
#include "apps/InstallerService.h"
#include "base/CleanerError.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

struct InstallerLaneTest : ::testing::Test {
  test::AppsWorld world;
  test::AppHome& fixture = world.fixture;
  InstallerService service{world.environment()};

  // An installer downloaded before its app was installed.
  std::string installedFrom(const std::string& installer, const std::string& app, size_t bytes = 8192) {
    std::string path = fixture.addInstaller(installer, bytes);
    fixture.addBundle(fixture.applications(), app + ".app", {.identifier = "org.sample." + app});
    return path;
  }
  std::optional<InstallerRefusal> reasonFor(const InstallerPlan& plan, const std::string& fileName) {
    for (const InstallerRefusedEntry& refused : plan.refused)
      if (refused.fileName == fileName) return refused.reason;
    return std::nullopt;
  }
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
  installedFrom("Zed 2.1.dmg", "Zed");
  installedFrom("Foo.DMG", "Foo", 20000);
  for (const char* ignored : {".Foo.dmg", "Foo.dmg.zip", "Foo", "notes.txt"}) fixture.addInstaller(ignored);

  InstallerPlan plan = service.plan();
  ASSERT_EQ(plan.items.size(), 2u);
  EXPECT_TRUE(plan.refused.empty());
  EXPECT_EQ(plan.items[0].fileName, "Foo.DMG");
  EXPECT_EQ(plan.items[1].fileName, "Zed 2.1.dmg");
  const InstallerPlanItem& foo = plan.items[0];
  EXPECT_EQ(foo.path, fixture.downloads() + "/Foo.DMG");
  EXPECT_EQ(foo.matchedApp.name, "Foo");
  EXPECT_EQ(foo.matchedApp.bundleIdentifier, "org.sample.Foo");
  EXPECT_EQ(foo.matchedApp.path, fixture.applications() + "/Foo.app");
  EXPECT_EQ(foo.matchedApp.installedAtSource, InstallDateSource::creation);
  EXPECT_EQ(foo.planNonce, plan.planNonce);
  EXPECT_EQ(plan.totalBytes, plan.items[0].physicalBytes + plan.items[1].physicalBytes);
  EXPECT_TRUE(plan.warnings.empty());
}

TEST_F(InstallerLaneTest, RefusesWhatIsNotAPlainUsedInstaller) {
  fixture.tree().dir("home/Downloads/Tool.pkg");
  fixture.tree().symlink(fixture.home() + "/elsewhere.dmg", "home/Downloads/Linked.dmg");
  const std::string twice = fixture.addInstaller("Twice.dmg");
  fixture.tree().hardlink("home/Downloads/Twice.dmg", "home/twice-copy");
  fixture.addInstaller("Empty.dmg", 0);
  fixture.addInstaller("1.0.dmg");
  fixture.addInstaller("Unknown.dmg");
  fixture.addBundle(fixture.applications(), "Later.app", {.identifier = "org.sample.later"});
  fixture.age(fixture.addInstaller("Later.dmg"), Date::now().secondsSince1970 + 3600);  // changed after the install
  fixture.addBundle(fixture.applications(), "Twin.app", {.identifier = "org.sample.twin"});
  fixture.addBundle(fixture.homeApplications(), "Twin.app", {.identifier = "org.sample.twin"});
  fixture.addInstaller("Twin.dmg");
  const bool locked = fixture.lock(fixture.addInstaller("Locked.dmg"));

  InstallerPlan plan = service.plan();
  EXPECT_TRUE(plan.items.empty());
  EXPECT_EQ(reasonFor(plan, "Tool.pkg"), InstallerRefusal::notARegularFile);
  EXPECT_EQ(reasonFor(plan, "Linked.dmg"), InstallerRefusal::symbolicLink);
  EXPECT_EQ(reasonFor(plan, "Twice.dmg"), InstallerRefusal::multiplyLinked);
  EXPECT_EQ(reasonFor(plan, "Empty.dmg"), InstallerRefusal::empty);
  EXPECT_EQ(reasonFor(plan, "1.0.dmg"), InstallerRefusal::weakName);
  EXPECT_EQ(reasonFor(plan, "Unknown.dmg"), InstallerRefusal::noMatchingApp);
  EXPECT_EQ(reasonFor(plan, "Later.dmg"), InstallerRefusal::appNotNewerThanInstaller);
  EXPECT_EQ(reasonFor(plan, "Twin.dmg"), InstallerRefusal::ambiguousMatch);
  if (locked) {
    EXPECT_EQ(reasonFor(plan, "Locked.dmg"), InstallerRefusal::locked);
  }
  for (const InstallerRefusedEntry& refused : plan.refused)
    EXPECT_EQ(refused.appName.has_value(), refused.fileName == "Later.dmg") << refused.fileName;
  (void)twice;
}

TEST_F(InstallerLaneTest, ADownloadFolderThatIsNotThereOrPlainIsAWarning) {
  InstallerPlan none = service.plan();
  EXPECT_EQ(none.warnings, std::vector<std::string>{"No Downloads folder at " + fixture.downloads()});
  fixture.tree().dir("home/Real");
  fixture.tree().symlink(fixture.home() + "/Real", "home/Downloads");
  EXPECT_EQ(service.plan().warnings,
            std::vector<std::string>{"Downloads is not a plain folder; installers there are not considered"});
}

TEST_F(InstallerLaneTest, TheRecheckRefusesEveryChange) {
  installedFrom("Moved.dmg", "Moved");
  installedFrom("Replaced.dmg", "Replaced");
  installedFrom("Removed.dmg", "Removed");
  installedFrom("Same.dmg", "Same");
  InstallerPlan plan = service.plan();
  ASSERT_EQ(plan.items.size(), 4u);
  auto item = [&](const std::string& name) {
    for (const InstallerPlanItem& i : plan.items)
      if (i.fileName == name) return i;
    throw std::invalid_argument(name);
  };

  const std::string apps = fixture.applications();
  ::rename((apps + "/Moved.app").c_str(), (fixture.homeApplications() + "/Moved.app").c_str());
  fixture.tree().dir("home/Applications");
  ::rename((apps + "/Moved.app").c_str(), (fixture.homeApplications() + "/Moved.app").c_str());
  // Rewritten in place, its old date put back: only the re-check's
  // identity tells.
  fixture.age(fixture.tree().file("home/Downloads/Replaced.dmg", "rewritten"), 1e9);
  ::rename((apps + "/Removed.app").c_str(), fixture.tree().path("gone.app").c_str());

  EXPECT_EQ(deniedReason(item("Same.dmg"), plan.planNonce), "");
  EXPECT_EQ(deniedReason(item("Same.dmg"), "another-plan"), "installer denied: stalePlan");
  EXPECT_EQ(deniedReason(item("Moved.dmg"), plan.planNonce), "installer denied: matchChanged");
  EXPECT_EQ(deniedReason(item("Replaced.dmg"), plan.planNonce), "installer denied: identityChanged");
  EXPECT_EQ(deniedReason(item("Removed.dmg"), plan.planNonce), "installer denied: noMatchingApp");
  for (const char* bad : {"..", "a/b.dmg", ""}) {
    InstallerPlanItem odd = item("Same.dmg");
    odd.fileName = bad;
    EXPECT_EQ(deniedReason(odd, plan.planNonce), "installer denied: notInDownloads") << bad;
  }
}

TEST_F(InstallerLaneTest, ReclaimMovesTheUnchangedOnesIntoOneJournalEntry) {
  installedFrom("First.dmg", "First");
  installedFrom("Second.dmg", "Second");
  installedFrom("Third.dmg", "Third");
  InstallerPlan plan = service.plan();
  ASSERT_EQ(plan.items.size(), 3u);
  fixture.age(fixture.tree().file("home/Downloads/Second.dmg", "rewritten"), 1e9);

  const Uuid entry = world.journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
  InstallerService::Reclaimed moved = service.reclaim(plan.items, plan.planNonce, JournalContext{entry, "Installers"});
  EXPECT_EQ(moved.count, 2);
  EXPECT_EQ(moved.bytes, plan.items[0].physicalBytes + plan.items[2].physicalBytes);
  EXPECT_EQ(moved.errors, std::vector<std::string>{"Second.dmg: installer denied: identityChanged"});
  EXPECT_FALSE(test::pathExists(plan.items[0].path));
  EXPECT_TRUE(test::pathExists(plan.items[1].path));
  const JournalEntry recorded = *world.journal.entry(entry);
  ASSERT_EQ(recorded.items.size(), 2u);
  EXPECT_EQ(recorded.items[0].group, "Installers");
  EXPECT_FALSE(recorded.items[0].identityToken.empty());

  // Nothing to move: no call, no journal.
  EXPECT_EQ(service.reclaim({}, plan.planNonce, JournalContext{entry, "Installers"}), InstallerService::Reclaimed{});
  InstallerService::Reclaimed stale = service.reclaim({plan.items[1]}, "old", std::nullopt);
  EXPECT_EQ(stale.errors, std::vector<std::string>{"Second.dmg: installer denied: stalePlan"});
}

}  // namespace
}  // namespace bm
