/*
 * Tests the planner that finds leftovers by identifier, from measuring one item, through grouping
 * items into a plan, to validating planned entries just before they are moved. Files are created
 * in a temporary home and the planner is given a clock of its own, so that age rules can be tested
 * without waiting. Measuring yields either an entry with size, identity and fingerprint or a
 * reason for refusal; planning adds the checks against installed apps and evidence. Validation
 * takes those entries back, walks the disk again and approves what still matches.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "apps/OrphanLeftoverPlanner.h"
#include "base/CleanerError.h"
#include "platform/CloneAttributes.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"
#include "support/LinuxAppHome.h"

namespace bm {
namespace {

// Seconds in a day, which is also how long a change holds an item back.
constexpr double kDay = 86400;

// Shared by the planning tests and, through inheritance, by the validation tests.
struct OrphanPlannerTest : ::testing::Test {
  // Members are built in the order they are declared: linux needs the fixture, and the planner
  // needs both of them as well as the later date.
  test::AppHome fixture;
  test::LinuxAppHome linux{fixture};
  // Every item made now changed now (its status-change time cannot be set
  // back), so the planner looks from three days later.
  Date later = Date::now().addingSeconds(3 * kDay);
  OrphanLeftoverPlanner planner =
      OrphanLeftoverPlanner::makeDefault(linux.folders(), test::pathsOf(fixture.home()), later);

  // Puts together by hand what a scan would find, so that one item can be measured without making
  // a plan. The name must yield an identifier under the rule, since the result is dereferenced
  // unchecked; an unknown rule id throws.
  OrphanLeftoverPlanner::Found found(const std::string& ruleId, const std::string& name) {
    for (const OrphanLocationRule& rule : planner.rules())
      if (rule.location.id == ruleId) return {rule, *rule.identifierFromName(name), name, rule.directory + "/" + name};
    throw std::invalid_argument(ruleId);
  }
  // Goes straight to the measuring step, so installed apps, evidence and recent changes play no
  // part in the result.
  OrphanMeasurement measure(const std::string& ruleId, const std::string& name) {
    return planner.measure(found(ruleId, name), "n-1");
  }
  // Uses the nonce that validate() expects further down. The default check is empty, so no app
  // counts as registered.
  OrphanLeftoverPlan plan(const RegistrationCheck& registered = {}) {
    return planner.plan("n-1", std::nullopt, true, {}, registered);
  }
  // Keeps the plan's order, which lets the tests check sorting as well as membership.
  std::vector<std::string> groupIds(const OrphanLeftoverPlan& plan) {
    std::vector<std::string> ids;
    for (const auto& group : plan.groups) ids.push_back(group.appId);
    return ids;
  }
  // Empty when the path is not among the refused, which does not by itself mean that it was
  // offered.
  std::optional<OrphanRefusal> reasonFor(const OrphanLeftoverPlan& plan, const std::string& path) {
    for (const auto& refused : plan.refused)
      if (refused.path == path) return refused.reason;
    return std::nullopt;
  }
};

TEST_F(OrphanPlannerTest, MeasuresAFileAndAFolder) {
  std::string prefs = fixture.keep("org.sample.gone", "autostart", 10000);
  std::string cache = fixture.keep("org.sample.gone", "cache", 20000);
  // Strips the root and the slash after it, because the tree's functions take paths relative to
  // the root while keep() returns a full one.
  fixture.tree().sizedFile(cache.substr(fixture.tree().root().size() + 1) + "/sub/more.bin", 5000);

  OrphanMeasurement file = measure("autostart", "org.sample.gone.desktop");
  ASSERT_TRUE(file.entry);
  struct stat st;
  ::lstat(prefs.c_str(), &st);
  // Space on disk, not length: st_blocks counts units of 512 bytes. With 4096-byte blocks, 10000
  // bytes fill three blocks, so st_blocks is 24 and the result 12288.
  EXPECT_EQ(file.entry->physicalBytes, static_cast<uint64_t>(st.st_blocks) * 512);
  EXPECT_EQ(file.entry->itemCount, 1);
  EXPECT_FALSE(file.entry->isDirectory);
  EXPECT_EQ(file.entry->locationLabel, "Autostart entry");
  EXPECT_EQ(file.entry->category, LeftoverCategory::system);
  EXPECT_EQ(file.entry->contentFingerprint.size(), 64u);
  // The inode number is part of the identity, which is how validation can tell a replaced item
  // from the planned one.
  EXPECT_EQ(file.entry->identity.ino, st.st_ino);
  EXPECT_EQ(file.entry->planNonce, "n-1");

  OrphanMeasurement folder = measure("cache", "org.sample.gone");
  ASSERT_TRUE(folder.entry);
  EXPECT_TRUE(folder.entry->isDirectory);
  EXPECT_EQ(folder.entry->itemCount, 4);  // itself, data.bin, sub, sub/more.bin
  // A lower bound of 20000 + 5000, because each file is rounded up to whole blocks; with 4096-byte
  // blocks the sum is 20480 + 8192 = 28672.
  EXPECT_GE(folder.entry->physicalBytes, 25000u);
}

// Sets up one obstacle per item, then measures them one by one. The allowed cases in between mark
// where each rule ends.
TEST_F(OrphanPlannerTest, RefusesWhatCannotMoveSafely) {
  std::string caches = fixture.home() + "/.cache";
  fixture.keep("org.sample.linked", "autostart");
  // Gives the file a second name, so moving the first would leave the data in place and free
  // nothing.
  fixture.tree().hardlink("home/.config/autostart/org.sample.linked.desktop", "home/elsewhere");
  fixture.tree().dir("home/target");
  fixture.tree().symlink(fixture.home() + "/target", "home/.cache/org.sample.link");
  fixture.keep("org.sample.piped", "cache");
  ::mkfifo((caches + "/org.sample.piped/pipe").c_str(), 0644);
  fixture.keep("org.sample.hardinside", "cache");
  // The same obstacle one level down: a single hard-linked file inside refuses the whole folder.
  fixture.tree().hardlink("home/.cache/org.sample.hardinside/data.bin", "home/twin");
  fixture.keep("org.sample.envoy", "cache");
  fixture.keep("org.sample.secrets", "cache");
  fixture.tree().dir("home/.cache/org.sample.empty");
  fixture.keep("org.sample.withlink", "cache");
  // One mebibyte outside the folder, large enough to show up in the size if the link to it were
  // followed.
  fixture.tree().sizedFile("home/big", 1 << 20);
  fixture.tree().symlink(fixture.home() + "/big", "home/.cache/org.sample.withlink/link");

  EXPECT_EQ(measure("autostart", "org.sample.linked.desktop").refusal, OrphanRefusal::multiplyLinked);
  EXPECT_EQ(measure("cache", "org.sample.link").refusal, OrphanRefusal::symbolicLink);
  EXPECT_EQ(measure("cache", "org.sample.piped").refusal, OrphanRefusal::unsupportedType);
  EXPECT_EQ(measure("cache", "org.sample.hardinside").refusal, OrphanRefusal::multiplyLinked);
  EXPECT_EQ(measure("cache", "org.sample.secrets").refusal, OrphanRefusal::protectedPath);  // the word "secrets"
  EXPECT_TRUE(measure("cache", "org.sample.envoy").entry);  // ".env" is a whole name, not a part of one
  OrphanMeasurement empty = measure("cache", "org.sample.empty");
  ASSERT_TRUE(empty.entry);
  // The folder itself counts as one item but adds no bytes.
  EXPECT_EQ(empty.entry->physicalBytes, 0u);
  EXPECT_EQ(empty.entry->itemCount, 1);
  OrphanMeasurement withLink = measure("cache", "org.sample.withlink");
  ASSERT_TRUE(withLink.entry);
  // The folder, data.bin and the link. The link counts as an item of its own, and its target is
  // left out of the size.
  EXPECT_EQ(withLink.entry->itemCount, 3);
  EXPECT_LT(withLink.entry->physicalBytes, 1u << 20);
  // A refusal still carries the item's last change for the one-day rule.
  EXPECT_TRUE(measure("cache", "org.sample.piped").lastChanged);

  // Swaps in a test by path, so that a folder that measured well a moment ago is now reported as
  // having no local data.
  planner.setDataless(DatalessPredicate(
      [](const FileStatus&, const std::string& path) { return path.find("org.sample.empty") != std::string::npos; }));
  EXPECT_EQ(measure("cache", "org.sample.empty").refusal, OrphanRefusal::dataless);
}

// Pins the depth limit from both sides: 255 levels below the item are accepted, and one more
// refuses it. A walk that stopped early could not vouch for the contents, so the item is refused
// rather than measured in part.
TEST_F(OrphanPlannerTest, FoldersNestedTooDeepAreNotVerified) {
  std::string relative = "home/.cache/org.sample.deep";
  for (int i = 0; i < 255; ++i) relative += "/d";
  fixture.tree().dir(relative);
  EXPECT_TRUE(measure("cache", "org.sample.deep").entry);
  fixture.tree().dir(relative + "/d");
  EXPECT_EQ(measure("cache", "org.sample.deep").refusal, OrphanRefusal::tooLargeToVerify);
}

// The fingerprint decides later whether an item is still the one the user was shown. Each change
// below is compared with the state just before it, so each has to alter the fingerprint by itself.
TEST_F(OrphanPlannerTest, TheFingerprintFollowsNamesAndTimesNotReads) {
  std::string cache = fixture.keep("org.sample.print", "cache");
  const std::string first = measure("cache", "org.sample.print").entry->contentFingerprint;
  EXPECT_EQ(measure("cache", "org.sample.print").entry->contentFingerprint, first);
  // Reading may update the access time, which must not make a planned item look changed.
  test::readFile(cache + "/data.bin");
  EXPECT_EQ(measure("cache", "org.sample.print").entry->contentFingerprint, first);
  fixture.age(cache + "/data.bin", 1000);
  const std::string aged = measure("cache", "org.sample.print").entry->contentFingerprint;
  EXPECT_NE(aged, first);
  ::rename((cache + "/data.bin").c_str(), (cache + "/renamed.bin").c_str());
  const std::string renamed = measure("cache", "org.sample.print").entry->contentFingerprint;
  EXPECT_NE(renamed, aged);
  fixture.tree().file(cache.substr(fixture.tree().root().size() + 1) + "/added", "x");
  EXPECT_NE(measure("cache", "org.sample.print").entry->contentFingerprint, renamed);
}

TEST_F(OrphanPlannerTest, PlansGroupsLargestFirstAndRefusesWhatBelongsToApps) {
  // Shares the com.example prefix with the editor entry below, which is therefore held back
  // although the editor itself is not installed.
  linux.addFlatpak({.id = "com.example.viewer", .name = "Viewer"});
  // Differs in case from the org.kept.tool entry below, so the comparison with installed apps has
  // to ignore case.
  linux.addFlatpak({.id = "org.kept.Tool", .name = "Kept"});
  for (const char* id : {"org.small.tool", "org.big.tool", "com.example.editor", "org.kept.tool",
                         "org.freedesktop.Platform", "org.known.tool", "org.brindlemoor.Brindlemoor"})
    fixture.keep(id, "autostart", 4096);
  // Brings this app to two entries and over 200000 bytes, which puts it ahead of org.small.tool
  // with its single entry of 4096 bytes.
  fixture.keep("org.big.tool", "flatpak_data", 200000);
  // A cache folder alone does not prove that an app was here; an autostart entry, as the others
  // have, does.
  fixture.keep("org.cacheonly.tool", "cache", 8192);
  // What another system left in the home is no app's leftovers here.
  fixture.tree().sizedFile("home/Library/Caches/com.example.notemaker/data.bin", 4096);
  fixture.tree().file("home/Library/Preferences/com.example.notemaker.plist", "<plist/>");

  // Stands in for the lookup of registered apps and vouches for one identifier, which must then be
  // refused under a reason of its own.
  OrphanLeftoverPlan result = plan([](const std::string& id) { return id == "org.known.tool"; });
  EXPECT_EQ(groupIds(result), (std::vector<std::string>{"org.big.tool", "org.small.tool"}));
  EXPECT_EQ(result.groups[0].entries.size(), 2u);
  EXPECT_EQ(result.groups[0].entries[0].locationId, "flatpak_data");  // the rules' order
  EXPECT_EQ(result.totalBytes, result.groups[0].totalBytes + result.groups[1].totalBytes);
  EXPECT_TRUE(result.installedAppIndexComplete);
  EXPECT_EQ(result.planNonce, "n-1");
  const std::string entries = fixture.home() + "/.config/autostart/";
  EXPECT_EQ(reasonFor(result, entries + "com.example.editor.desktop"), OrphanRefusal::sameVendorInstalled);
  EXPECT_EQ(reasonFor(result, entries + "org.kept.tool.desktop"), OrphanRefusal::installedApp);
  EXPECT_EQ(reasonFor(result, entries + "org.freedesktop.Platform.desktop"), OrphanRefusal::platformIdentifier);
  EXPECT_EQ(reasonFor(result, entries + "org.known.tool.desktop"), OrphanRefusal::registeredApp);
  // The program's own entry is refused as installed even though this test adds no such app.
  EXPECT_EQ(reasonFor(result, entries + "org.brindlemoor.Brindlemoor.desktop"), OrphanRefusal::installedApp);
  EXPECT_EQ(reasonFor(result, fixture.home() + "/.cache/org.cacheonly.tool"), OrphanRefusal::noAppEvidence);
  for (const auto& refused : result.refused) EXPECT_EQ(refused.path.find("/Library/"), std::string::npos);
}

TEST_F(OrphanPlannerTest, ARecentChangeHoldsBackTheWholeApp) {
  fixture.keep("org.gone.tool", "autostart");
  fixture.keep("org.gone.tool", "cache");
  // The clock is set from the change time found on disk, not from the time of the test, so a
  // single second on either side of the limit decides.
  const FileTimestamp changed = *measure("cache", "org.gone.tool").lastChanged;
  auto planAt = [&](double secondsAfterChange) {
    OrphanLeftoverPlanner at =
        OrphanLeftoverPlanner::makeDefault(linux.folders(), test::pathsOf(fixture.home()),
                                           dateFromFileTimestamp(changed).addingSeconds(secondsAfterChange));
    return at.plan("n-2", std::nullopt, true, {}, {});
  };
  // At 86399 seconds both items are held back; at 86401 the app is offered.
  OrphanLeftoverPlan recent = planAt(kDay - 1);
  EXPECT_TRUE(recent.groups.empty());
  ASSERT_EQ(recent.refused.size(), 2u);
  for (const auto& refused : recent.refused) EXPECT_EQ(refused.reason, OrphanRefusal::recentlyModified);
  EXPECT_EQ(groupIds(planAt(kDay + 1)), std::vector<std::string>{"org.gone.tool"});
}

TEST_F(OrphanPlannerTest, RuleFoldersThatAreNotPlainAreSkippedWithAWarning) {
  // A candidate behind the link. That it appears neither in the groups nor among the refused shows
  // that the link was not followed.
  fixture.tree().dir("home/RealCache/org.gone.tool");
  fixture.tree().symlink(fixture.home() + "/RealCache", "home/.cache");
  fixture.tree().file("home/.local/state", "not a folder");
  OrphanLeftoverPlan result = plan();
  // The warnings come in the order of the rules, cache before state.
  EXPECT_EQ(result.warnings,
            (std::vector<std::string>{"Not a plain folder, skipped: " + fixture.home() + "/.cache",
                                      "Not a plain folder, skipped: " + fixture.home() + "/.local/state"}));
  EXPECT_TRUE(result.refused.empty());
}

// The stop is requested before planning begins, and the call throws instead of returning a partial
// plan that could be taken for a complete one.
TEST_F(OrphanPlannerTest, AStopEndsThePlanWithNothing) {
  fixture.keep("org.gone.tool", "autostart");
  std::stop_source stop;
  stop.request_stop();
  // Counted before the call, so that a folder left open on the way out through the exception would
  // show as a difference.
  const int before = test::openDescriptorCount();
  EXPECT_THROW(planner.plan("n-1", std::nullopt, true, stop.get_token(), {}), CleanerError);
  EXPECT_EQ(test::openDescriptorCount(), before);
}

// Adds the second half of the work: entries from plan() are handed back after the disk has
// changed.
struct OrphanValidationTest : OrphanPlannerTest {
  // Flattens the groups into one list, since validation judges entries one by one and not by app.
  std::vector<OrphanLeftoverEntry> plannedEntries() {
    OrphanLeftoverPlan result = plan();
    std::vector<OrphanLeftoverEntry> entries;
    for (const auto& group : result.groups) entries.insert(entries.end(), group.entries.begin(), group.entries.end());
    return entries;
  }
  // Takes the planner as a parameter, so a test can validate at another time than it planned. The
  // nonce is the one plan() uses.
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
  const std::string same = fixture.keep("org.same.tool", "autostart");
  const std::string gone = fixture.keep("org.gone.tool", "autostart");
  const std::string replaced = fixture.keep("org.replaced.tool", "flatpak_data");
  const std::string rewritten = fixture.keep("org.rewritten.tool", "flatpak_data");
  // Lies deep inside, so rewriting it later leaves the top folder's identity alone and has to be
  // noticed through the fingerprint.
  fixture.tree().sizedFile(rewritten.substr(fixture.tree().root().size() + 1) + "/Data/deep/file", 100);
  const std::string stale = fixture.keep("org.stale.tool", "autostart");
  std::vector<OrphanLeftoverEntry> entries = plannedEntries();
  // Three autostart entries and two Flatpak folders; if one were missing from the plan, the checks
  // below would fail for the wrong reason.
  ASSERT_EQ(entries.size(), 5u);
  // Makes this entry look as if it came from an earlier plan, while the file itself stays
  // untouched.
  for (auto& entry : entries)
    if (entry.path == stale) entry.planNonce = "n-0";

  ::unlink(gone.c_str());
  ::rename(replaced.c_str(), (fixture.home() + "/moved").c_str());
  // Same path, new folder. The old one was renamed and not deleted, so it still holds its inode
  // number and the new folder cannot be given the same one.
  fixture.keep("org.replaced.tool", "flatpak_data");
  fixture.tree().file(rewritten.substr(fixture.tree().root().size() + 1) + "/Data/deep/file", "new contents");

  // Looked at again a day after those changes.
  OrphanLeftoverPlanner dayLater =
      OrphanLeftoverPlanner::makeDefault(linux.folders(), test::pathsOf(fixture.home()), later.addingSeconds(kDay));
  OrphanValidation validation = validate(entries, dayLater);
  ASSERT_EQ(validation.approved.size(), 1u);
  // Approval returns the planned entry as it was, equal in all compared fields.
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
  const std::string prefs = fixture.keep("org.back.tool", "autostart");
  std::vector<OrphanLeftoverEntry> entries = plannedEntries();
  ASSERT_EQ(entries.size(), 1u);
  // Changed within the last day of the validation.
  fixture.tree().file(prefs.substr(fixture.tree().root().size() + 1), "changed");
  // Uses the real clock, since the fixture's planner looks from three days ahead and would find
  // the change old enough.
  OrphanLeftoverPlanner today =
      OrphanLeftoverPlanner::makeDefault(linux.folders(), test::pathsOf(fixture.home()), Date::now());
  EXPECT_EQ(reasonIn(validate(entries, today), prefs), OrphanRefusal::recentlyModified);
  // Installed again.
  linux.addFlatpak({.id = "org.back.tool", .name = "Back"});
  // The fixture's planner was built before the app came back, so validation must read the
  // installed apps afresh.
  EXPECT_EQ(reasonIn(validate(entries, planner), prefs), OrphanRefusal::installedApp);
  // Nothing to check gives an empty result, not an error.
  EXPECT_EQ(validate({}, planner), OrphanValidation{});
}

}  // namespace
}  // namespace bm
