#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "apps/OrphanLeftoverPlanner.h"
#include "base/CleanerError.h"
#include "platform/CloneAttributes.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

constexpr double kDay = 86400;

struct OrphanPlannerTest : ::testing::Test {
  test::AppHome fixture;
  // Every item made now changed now (its status-change time cannot be set
  // back), so the planner looks from three days later.
  Date later = Date::now().addingSeconds(3 * kDay);
  OrphanLeftoverPlanner planner =
      OrphanLeftoverPlanner::makeDefault(fixture.folders(), test::pathsOf(fixture.home()), later);

  OrphanLeftoverPlanner::Found found(const std::string& ruleId, const std::string& name) {
    for (const OrphanLocationRule& rule : planner.rules())
      if (rule.location.id == ruleId) return {rule, *rule.identifierFromName(name), name, rule.directory + "/" + name};
    throw std::invalid_argument(ruleId);
  }
  OrphanMeasurement measure(const std::string& ruleId, const std::string& name) {
    return planner.measure(found(ruleId, name), "n-1");
  }
  OrphanLeftoverPlan plan(const RegistrationCheck& registered = {}) {
    return planner.plan("n-1", std::nullopt, true, {}, registered);
  }
  std::vector<std::string> groupIds(const OrphanLeftoverPlan& plan) {
    std::vector<std::string> ids;
    for (const auto& group : plan.groups) ids.push_back(group.bundleIdentifier);
    return ids;
  }
  std::optional<OrphanRefusal> reasonFor(const OrphanLeftoverPlan& plan, const std::string& path) {
    for (const auto& refused : plan.refused)
      if (refused.path == path) return refused.reason;
    return std::nullopt;
  }
};

TEST_F(OrphanPlannerTest, MeasuresAFileAndAFolder) {
  std::string prefs = fixture.keep("org.sample.gone", "preferences", 10000);
  std::string cache = fixture.keep("org.sample.gone", "caches", 20000);
  fixture.tree().sizedFile(cache.substr(fixture.tree().root().size() + 1) + "/sub/more.bin", 5000);

  OrphanMeasurement file = measure("preferences", "org.sample.gone.plist");
  ASSERT_TRUE(file.entry);
  struct stat st;
  ::lstat(prefs.c_str(), &st);
  EXPECT_EQ(file.entry->physicalBytes, static_cast<uint64_t>(st.st_blocks) * 512);
  EXPECT_EQ(file.entry->itemCount, 1);
  EXPECT_FALSE(file.entry->isDirectory);
  EXPECT_EQ(file.entry->locationLabel, "Preferences");
  EXPECT_EQ(file.entry->category, LeftoverCategory::preferences);
  EXPECT_EQ(file.entry->contentFingerprint.size(), 64u);
  EXPECT_EQ(file.entry->identity.ino, st.st_ino);
  EXPECT_EQ(file.entry->planNonce, "n-1");

  OrphanMeasurement folder = measure("caches", "org.sample.gone");
  ASSERT_TRUE(folder.entry);
  EXPECT_TRUE(folder.entry->isDirectory);
  EXPECT_EQ(folder.entry->itemCount, 4);  // itself, data.bin, sub, sub/more.bin
  EXPECT_GE(folder.entry->physicalBytes, 25000u);
}

TEST_F(OrphanPlannerTest, RefusesWhatCannotMoveSafely) {
  std::string caches = fixture.library("Caches");
  fixture.keep("org.sample.linked", "preferences");
  fixture.tree().hardlink(
      fixture.library("Preferences/org.sample.linked.plist").substr(fixture.tree().root().size() + 1),
      "home/elsewhere");
  fixture.tree().dir("home/target");
  fixture.tree().symlink(fixture.home() + "/target", "home/Library/Caches/org.sample.link");
  fixture.keep("org.sample.piped", "caches");
  ::mkfifo((caches + "/org.sample.piped/pipe").c_str(), 0644);
  fixture.keep("org.sample.hardinside", "caches");
  fixture.tree().hardlink("home/Library/Caches/org.sample.hardinside/data.bin", "home/twin");
  fixture.keep("org.sample.envoy", "caches");
  fixture.keep("org.sample.secrets", "caches");
  fixture.tree().dir("home/Library/Caches/org.sample.empty");
  fixture.keep("org.sample.withlink", "caches");
  fixture.tree().sizedFile("home/big", 1 << 20);
  fixture.tree().symlink(fixture.home() + "/big", "home/Library/Caches/org.sample.withlink/link");

  EXPECT_EQ(measure("preferences", "org.sample.linked.plist").refusal, OrphanRefusal::multiplyLinked);
  EXPECT_EQ(measure("caches", "org.sample.link").refusal, OrphanRefusal::symbolicLink);
  EXPECT_EQ(measure("caches", "org.sample.piped").refusal, OrphanRefusal::unsupportedType);
  EXPECT_EQ(measure("caches", "org.sample.hardinside").refusal, OrphanRefusal::multiplyLinked);
  EXPECT_EQ(measure("caches", "org.sample.secrets").refusal, OrphanRefusal::protectedPath);  // the word "secrets"
  EXPECT_TRUE(measure("caches", "org.sample.envoy").entry);  // ".env" is a whole name, not a part of one
  OrphanMeasurement empty = measure("caches", "org.sample.empty");
  ASSERT_TRUE(empty.entry);
  EXPECT_EQ(empty.entry->physicalBytes, 0u);
  EXPECT_EQ(empty.entry->itemCount, 1);
  OrphanMeasurement withLink = measure("caches", "org.sample.withlink");
  ASSERT_TRUE(withLink.entry);
  EXPECT_EQ(withLink.entry->itemCount, 3);
  EXPECT_LT(withLink.entry->physicalBytes, 1u << 20);
  // A refusal still carries the item's last change for the one-day rule.
  EXPECT_TRUE(measure("caches", "org.sample.piped").lastChanged);

  DatalessPredicate::setForTesting(
      [](const FileStatus&, const std::string& path) { return path.find("org.sample.empty") != std::string::npos; });
  EXPECT_EQ(measure("caches", "org.sample.empty").refusal, OrphanRefusal::dataless);
  DatalessPredicate::setForTesting(nullptr);
}

TEST_F(OrphanPlannerTest, FoldersNestedTooDeepAreNotVerified) {
  std::string relative = "home/Library/Caches/org.sample.deep";
  for (int i = 0; i < 255; ++i) relative += "/d";
  fixture.tree().dir(relative);
  EXPECT_TRUE(measure("caches", "org.sample.deep").entry);
  fixture.tree().dir(relative + "/d");
  EXPECT_EQ(measure("caches", "org.sample.deep").refusal, OrphanRefusal::tooLargeToVerify);
}

TEST_F(OrphanPlannerTest, TheFingerprintFollowsNamesAndTimesNotReads) {
  std::string cache = fixture.keep("org.sample.print", "caches");
  const std::string first = measure("caches", "org.sample.print").entry->contentFingerprint;
  EXPECT_EQ(measure("caches", "org.sample.print").entry->contentFingerprint, first);
  test::readFile(cache + "/data.bin");
  EXPECT_EQ(measure("caches", "org.sample.print").entry->contentFingerprint, first);
  fixture.age(cache + "/data.bin", 1000);
  const std::string aged = measure("caches", "org.sample.print").entry->contentFingerprint;
  EXPECT_NE(aged, first);
  ::rename((cache + "/data.bin").c_str(), (cache + "/renamed.bin").c_str());
  const std::string renamed = measure("caches", "org.sample.print").entry->contentFingerprint;
  EXPECT_NE(renamed, aged);
  fixture.tree().file(cache.substr(fixture.tree().root().size() + 1) + "/added", "x");
  EXPECT_NE(measure("caches", "org.sample.print").entry->contentFingerprint, renamed);
}

TEST_F(OrphanPlannerTest, PlansGroupsLargestFirstAndRefusesWhatBelongsToApps) {
  fixture.addBundle(fixture.applications(), "Viewer.app", {.identifier = "com.example.viewer"});
  fixture.addBundle(fixture.homeApplications(), "Kept.app", {.identifier = "org.kept.App"});
  for (const char* id :
       {"org.small.tool", "org.big.tool", "com.example.editor", "org.kept.app", "com.apple.Notes", "org.known.app"})
    fixture.keep(id, "preferences", 4096);
  fixture.keep("org.big.tool", "caches", 200000);
  fixture.keep("org.cacheonly.tool", "caches", 8192);

  OrphanLeftoverPlan result = plan([](const std::string& id) { return id == "org.known.app"; });
  EXPECT_EQ(groupIds(result), (std::vector<std::string>{"org.big.tool", "org.small.tool"}));
  EXPECT_EQ(result.groups[0].entries.size(), 2u);
  EXPECT_EQ(result.groups[0].entries[0].locationId, "caches");  // the rules' order
  EXPECT_EQ(result.totalBytes, result.groups[0].totalBytes + result.groups[1].totalBytes);
  EXPECT_TRUE(result.installedAppIndexComplete);
  EXPECT_EQ(result.planNonce, "n-1");
  const std::string prefs = fixture.library("Preferences/");
  EXPECT_EQ(reasonFor(result, prefs + "com.example.editor.plist"), OrphanRefusal::sameVendorInstalled);
  EXPECT_EQ(reasonFor(result, prefs + "org.kept.app.plist"), OrphanRefusal::installedApp);
  EXPECT_EQ(reasonFor(result, prefs + "com.apple.Notes.plist"), OrphanRefusal::appleIdentifier);
  EXPECT_EQ(reasonFor(result, prefs + "org.known.app.plist"), OrphanRefusal::registeredApp);
  EXPECT_EQ(reasonFor(result, fixture.library("Caches/org.cacheonly.tool")), OrphanRefusal::noAppEvidence);
}

TEST_F(OrphanPlannerTest, AnIncompleteAppIndexOffersNothing) {
  fixture.keep("org.gone.tool", "preferences");
  fixture.tree().dir("Applications/Broken.app/Contents");
  OrphanLeftoverPlan result = plan();
  EXPECT_TRUE(result.groups.empty());
  EXPECT_FALSE(result.installedAppIndexComplete);
  EXPECT_EQ(reasonFor(result, fixture.library("Preferences/org.gone.tool.plist")), OrphanRefusal::appIndexIncomplete);
  EXPECT_EQ(result.warnings,
            std::vector<std::string>{"Could not read the identifier of " + fixture.applications() + "/Broken.app"});
}

TEST_F(OrphanPlannerTest, ARecentChangeHoldsBackTheWholeApp) {
  fixture.keep("org.gone.tool", "preferences");
  fixture.keep("org.gone.tool", "caches");
  const FileTimestamp changed = *measure("caches", "org.gone.tool").lastChanged;
  auto planAt = [&](double secondsAfterChange) {
    OrphanLeftoverPlanner at =
        OrphanLeftoverPlanner::makeDefault(fixture.folders(), test::pathsOf(fixture.home()),
                                           dateFromFileTimestamp(changed).addingSeconds(secondsAfterChange));
    return at.plan("n-2", std::nullopt, true, {}, {});
  };
  OrphanLeftoverPlan recent = planAt(kDay - 1);
  EXPECT_TRUE(recent.groups.empty());
  ASSERT_EQ(recent.refused.size(), 2u);
  for (const auto& refused : recent.refused) EXPECT_EQ(refused.reason, OrphanRefusal::recentlyModified);
  EXPECT_EQ(groupIds(planAt(kDay + 1)), std::vector<std::string>{"org.gone.tool"});
}

TEST_F(OrphanPlannerTest, RuleFoldersThatAreNotPlainAreSkippedWithAWarning) {
  fixture.tree().dir("home/RealCaches/org.gone.tool");
  fixture.tree().dir("home/Library");
  fixture.tree().symlink(fixture.home() + "/RealCaches", "home/Library/Caches");
  fixture.tree().file("home/Library/Cookies", "not a folder");
  OrphanLeftoverPlan result = plan();
  EXPECT_EQ(result.warnings, (std::vector<std::string>{"Not a plain folder, skipped: " + fixture.library("Caches"),
                                                       "Not a plain folder, skipped: " + fixture.library("Cookies")}));
  EXPECT_TRUE(result.refused.empty());
}

TEST_F(OrphanPlannerTest, AStopEndsThePlanWithNothing) {
  fixture.keep("org.gone.tool", "preferences");
  std::stop_source stop;
  stop.request_stop();
  const int before = test::openDescriptorCount();
  EXPECT_THROW(planner.plan("n-1", std::nullopt, true, stop.get_token(), {}), CleanerError);
  EXPECT_EQ(test::openDescriptorCount(), before);
}

struct OrphanValidationTest : OrphanPlannerTest {
  std::vector<OrphanLeftoverEntry> plannedEntries() {
    OrphanLeftoverPlan result = plan();
    std::vector<OrphanLeftoverEntry> entries;
    for (const auto& group : result.groups) entries.insert(entries.end(), group.entries.begin(), group.entries.end());
    return entries;
  }
  OrphanValidation validate(const std::vector<OrphanLeftoverEntry>& entries, const OrphanLeftoverPlanner& at) {
    return at.validate(entries, "n-1", {}, {});
  }
  std::optional<OrphanRefusal> reasonIn(const OrphanValidation& validation, const std::string& path) {
    for (const auto& refused : validation.refused)
      if (refused.path == path) return refused.reason;
    return std::nullopt;
  }
};

TEST_F(OrphanValidationTest, ApprovesOnlyWhatIsUnchanged) {
  const std::string same = fixture.keep("org.same.tool", "preferences");
  const std::string gone = fixture.keep("org.gone.tool", "preferences");
  const std::string replaced = fixture.keep("org.replaced.tool", "containers");
  const std::string rewritten = fixture.keep("org.rewritten.tool", "containers");
  fixture.tree().sizedFile(rewritten.substr(fixture.tree().root().size() + 1) + "/Data/deep/file", 100);
  const std::string stale = fixture.keep("org.stale.tool", "preferences");
  std::vector<OrphanLeftoverEntry> entries = plannedEntries();
  ASSERT_EQ(entries.size(), 5u);
  for (auto& entry : entries)
    if (entry.path == stale) entry.planNonce = "n-0";

  ::unlink(gone.c_str());
  ::rename(replaced.c_str(), (fixture.home() + "/moved").c_str());
  fixture.keep("org.replaced.tool", "containers");
  fixture.tree().file(rewritten.substr(fixture.tree().root().size() + 1) + "/Data/deep/file", "new contents");

  // Looked at again a day after those changes.
  OrphanLeftoverPlanner dayLater =
      OrphanLeftoverPlanner::makeDefault(fixture.folders(), test::pathsOf(fixture.home()), later.addingSeconds(kDay));
  OrphanValidation validation = validate(entries, dayLater);
  ASSERT_EQ(validation.approved.size(), 1u);
  EXPECT_EQ(validation.approved[0],
            entries[std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.path == same; }) -
                    entries.begin()]);
  EXPECT_EQ(validation.refused.front().path, stale);  // stale ones come first
  EXPECT_EQ(reasonIn(validation, stale), OrphanRefusal::stalePlan);
  EXPECT_EQ(reasonIn(validation, gone), OrphanRefusal::notFound);
  EXPECT_EQ(reasonIn(validation, replaced), OrphanRefusal::identityChanged);
  EXPECT_EQ(reasonIn(validation, rewritten), OrphanRefusal::contentsChanged);
}

TEST_F(OrphanValidationTest, PassesOnTheFreshWalksReasons) {
  const std::string prefs = fixture.keep("org.back.tool", "preferences");
  std::vector<OrphanLeftoverEntry> entries = plannedEntries();
  ASSERT_EQ(entries.size(), 1u);
  // Changed within the last day of the validation.
  fixture.tree().file(prefs.substr(fixture.tree().root().size() + 1), "changed");
  OrphanLeftoverPlanner today =
      OrphanLeftoverPlanner::makeDefault(fixture.folders(), test::pathsOf(fixture.home()), Date::now());
  EXPECT_EQ(reasonIn(validate(entries, today), prefs), OrphanRefusal::recentlyModified);
  // Installed again.
  fixture.addBundle(fixture.applications(), "Back.app", {.identifier = "org.back.tool"});
  EXPECT_EQ(reasonIn(validate(entries, planner), prefs), OrphanRefusal::installedApp);
  EXPECT_EQ(validate({}, planner), OrphanValidation{});
}

}  // namespace
}  // namespace bm
