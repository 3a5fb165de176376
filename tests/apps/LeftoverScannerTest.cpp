#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "apps/LeftoverCleaner.h"
#include "apps/LeftoverScanner.h"
#include "apps/LeftoverTables.h"
#include "base/CleanerError.h"
#include "base/LstatIdentityToken.h"
#include "base/ProgressCallback.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

struct LeftoverScannerTest : ::testing::Test {
  test::AppHome fixture;
  std::shared_ptr<const PathPolicy> paths = test::pathsOf(fixture.home());
  std::vector<ProgressEvent> events;
  std::stop_source stop;
  ClosureProgressCallback progress{[this](const ProgressEvent& event) { events.push_back(event); }, stop.get_token()};

  std::vector<std::string> pathsOf(const LeftoverScanResult& scan) {
    std::vector<std::string> paths;
    for (const Leftover& leftover : scan.leftovers) paths.push_back(leftover.path);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

// An app never claims the files of a neighbour whose identifier or name
// extends its own.
TEST_F(LeftoverScannerTest, ANameMustEndAtADelimiter) {
  std::vector<std::string> ours = {
      fixture.keep("com.foo.bar", "preferences"),
      fixture.keep("com.foo.bar", "launch_agents"),
      fixture.keep("com.foo.bar", "preferences_byhost"),
      fixture.keep("Code", "diagnostic_reports"),
      fixture.keep("Code", "crash_reporter"),
      fixture.tree().sizedFile("home/Library/LaunchAgents/com.foo.bar.helper.plist", 100),
      fixture.tree().sizedFile("home/Library/Logs/DiagnosticReports/Code_2024-05-01.ips", 100),
  };
  // Neighbours: com.foo.barista, CodeRunner, and a per-host name that is no host.
  for (const char* location : {"preferences", "launch_agents", "preferences_byhost"})
    fixture.keep("com.foo.barista", location);
  fixture.keep("CodeRunner", "diagnostic_reports");
  fixture.keep("CodeRunner", "crash_reporter");
  fixture.tree().sizedFile("home/Library/Preferences/ByHost/com.foo.bar.helper.plist", 100);
  fixture.tree().sizedFile("home/Library/Logs/DiagnosticReports/Codex.ips", 100);

  // Visual Studio Code is looked for under the name "Code" too.
  LeftoverScanResult scan = scanLeftoverLocations("com.foo.bar", "Code", *paths, progress);
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(pathsOf(scan), ours);
}

// The identity a move compares is the one of the object whose size was
// shown, read by the measuring itself.
TEST_F(LeftoverScannerTest, EachLeftoverCarriesTheIdentityOfWhatWasMeasured) {
  const std::string folder = fixture.keep("com.foo.bar", "caches", 5000);
  const std::string file = fixture.keep("com.foo.bar", "preferences", 300);
  LeftoverScanResult scan = scanLeftoverLocations("com.foo.bar", "Bar", *paths, progress);
  ASSERT_EQ(scan.leftovers.size(), 2u);
  for (const Leftover& leftover : scan.leftovers) {
    EXPECT_EQ(leftover.identityToken, lstatIdentityToken(leftover.path)) << leftover.path;
    EXPECT_TRUE(leftover.identityToken.has_value()) << leftover.path;
  }
  // Another object at the same path has another identity.
  const std::optional<std::string> before = lstatIdentityToken(folder);
  fixture.tree().dir("home/Library/Caches/moved-away");
  ASSERT_EQ(::rename(folder.c_str(), (fixture.library("Caches") + "/moved-away/x").c_str()), 0);
  fixture.keep("com.foo.bar", "caches", 5000);
  EXPECT_NE(lstatIdentityToken(folder), before);
  (void)file;
}

TEST_F(LeftoverScannerTest, MatchReasonsAreStrongOnlyForWholeIdentifierParts) {
  InstalledApp app;
  app.bundleIdentifier = "com.foo.bar";
  app.name = "Code";
  struct Case {
    const char* location;
    const char* path;
    LeftoverMatchReason reason;
  };
  const Case cases[] = {
      {"caches", "/h/Library/Caches/com.foo.bar", {"bundle ID match", true}},
      {"preferences", "/h/Library/Preferences/COM.FOO.BAR.plist", {"bundle ID match", true}},
      {"caches", "/h/Library/Caches/com.foo.barista", {"folder named \u201ccom.foo.barista\u201d", false}},
      {"group_containers", "/h/Library/Group Containers/TEAM.com.foo.bar", {"bundle ID match", true}},
      {"group_containers",
       "/h/Library/Group Containers/TEAM.com.foo.barista",
       {"folder named \u201cTEAM.com.foo.barista\u201d", false}},
      {"caches", "/h/Library/Caches/xcom.foo.bar", {"folder named \u201cxcom.foo.bar\u201d", false}},
      {"caches", "/h/Library/Caches/com.foo.bar-old", {"folder named \u201ccom.foo.bar-old\u201d", false}},
      {"caches", "/h/Library/Caches/com.foo.bar/", {"bundle ID match", true}},
      {"launch_agents", "/h/Library/LaunchAgents/com.foo.bar.helper.plist", {"bundle ID match", true}},
      {"application_support", "/h/Library/Application Support/Code", {"folder named \u201cCode\u201d", false}},
      {"diagnostic_reports",
       "/h/Library/Logs/DiagnosticReports/Code-1.ips",
       {"name starts with \u201cCode\u201d", false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(leftoverMatchReason({c.location, "", c.path, 0, LeftoverCategory::cache, true}, app), c.reason) << c.path;
}

TEST_F(LeftoverScannerTest, MatchValuesAreCheckedAndEscaped) {
  EXPECT_EQ(escapeLeftoverMatchValue("Photo [Pro]"), "Photo \\[Pro\\]");
  EXPECT_EQ(escapeLeftoverMatchValue(" Beta? "), " Beta\\? ");
  for (const char* refused : {"", " \n", ".", "..", "AC/DC Player"})
    EXPECT_THROW(escapeLeftoverMatchValue(refused), CleanerError) << refused;

  const std::string literal = fixture.keep("Photo [Pro]", "logs");
  fixture.keep("Photo P", "logs");
  LeftoverScanResult scan = scanLeftoverLocations("org.sample.photo", "Photo [Pro]", *paths, progress);
  EXPECT_EQ(pathsOf(scan), std::vector<std::string>{literal});

  LeftoverScanResult blank = scanLeftoverLocations("", "  ", *paths, progress);
  const size_t refusals =
      std::count(blank.warnings.begin(), blank.warnings.end(), "Skipped match value: Invalid leftover match value");
  EXPECT_EQ(refusals, 16u + 2u);  // every row once for the identifier, the name rows once more
}

TEST_F(LeftoverScannerTest, OverridesAndProgress) {
  fixture.keep("com.docker.docker", "containers");
  const std::string support = fixture.keep("Docker Desktop", "application_support");
  const std::string cache = fixture.keep("com.docker.docker", "caches");
  LeftoverScanResult scan = scanLeftoverLocations("com.docker.docker", "Docker", *paths, progress);
  EXPECT_EQ(pathsOf(scan), (std::vector<std::string>{support, cache}));
  ASSERT_EQ(events.size(), 17u);
  EXPECT_EQ(events[4].targetID, "containers");        // still announced
  EXPECT_FALSE(events[4].currentTarget.has_value());  // a location is no path
  EXPECT_DOUBLE_EQ(events[1].fraction, 0.0625);
  EXPECT_DOUBLE_EQ(events.back().fraction, 1.0);
  EXPECT_EQ(events.back().kind, ProgressKind::finished);
  EXPECT_EQ(events.back().bytesProcessed, scan.totalBytes);
  for (const Leftover& leftover : scan.leftovers) EXPECT_TRUE(leftover.selected);
}

TEST_F(LeftoverScannerTest, ProtectedNamesAreNeverListed) {
  fixture.keep("Credentials Helper", "logs");
  LeftoverScanResult scan = scanLeftoverLocations("org.sample.helper", "Credentials Helper", *paths, progress);
  EXPECT_TRUE(scan.leftovers.empty());
}

TEST_F(LeftoverScannerTest, AStopEndsTheScan) {
  fixture.keep("org.sample.tool", "caches");
  stop.request_stop();
  EXPECT_THROW(scanLeftoverLocations("org.sample.tool", "Tool", *paths, progress), CleanerError);
}

TEST_F(LeftoverScannerTest, TheCleanerKeepsUnselectedItemsAndCarriesWhatItRemovedWhenStopped) {
  const std::string cache = fixture.keep("org.sample.tool", "caches");
  const std::string inner = fixture.tree().sizedFile("home/Library/Caches/org.sample.tool/Keep/inner", 100);
  const std::string prefs = fixture.keep("org.sample.tool", "preferences");
  std::vector<Leftover> leftovers = {
      {"caches", "Caches", cache, 0, LeftoverCategory::cache, true},
      {"caches", "Caches", inner.substr(0, inner.rfind('/')), 0, LeftoverCategory::cache, false},
      {"preferences", "Preferences", prefs, 0, LeftoverCategory::preferences, true},
      {"extra", "Extra (read-only)", fixture.home() + "/x", 0, LeftoverCategory::appData, true},
  };
  LeftoverCleanResult result = cleanLeftoverPaths(leftovers, *paths, progress);
  EXPECT_TRUE(test::pathExists(inner));
  EXPECT_FALSE(test::pathExists(cache + "/data.bin"));
  EXPECT_FALSE(test::pathExists(prefs));
  EXPECT_EQ(result.itemsRemoved, 1u);  // the folder stayed for what it keeps
  ASSERT_FALSE(result.errors.empty());
  EXPECT_EQ(result.errors.back().path, fixture.home() + "/x");
  EXPECT_EQ(result.errors.back().message, "Read-only catalog extra; leftover cleanup is not permitted for this item.");

  std::vector<Leftover> invalid = {{"caches", "Caches", "relative", 0, LeftoverCategory::cache, false}};
  try {
    cleanLeftoverPaths(invalid, *paths, progress);
    ADD_FAILURE();
  } catch (const CleanerError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot clean leftovers because an unselected path is invalid: An absolute path without NUL bytes is "
              "required");
  }

  // Stopped after the first removal: what went is reported with the stop.
  const std::string first = fixture.keep("org.sample.first", "caches");
  const std::string second = fixture.keep("org.sample.second", "caches");
  std::vector<Leftover> two = {{"caches", "Caches", first, 0, LeftoverCategory::cache, true},
                               {"caches", "Caches", second, 0, LeftoverCategory::cache, true}};
  events.clear();
  ClosureProgressCallback stopping(
      [&](const ProgressEvent& event) {
        if (event.step == ProgressStep::removing && event.fraction > 0) stop.request_stop();
      },
      stop.get_token());
  try {
    cleanLeftoverPaths(two, *paths, stopping);
    ADD_FAILURE() << "no stop";
  } catch (const LeftoverCleanCancelled& stopped) {
    EXPECT_EQ(stopped.removed().itemsRemoved, 1u);
    EXPECT_GT(stopped.removed().bytesRemoved, 0u);
  }
  EXPECT_FALSE(test::pathExists(first));
  EXPECT_TRUE(test::pathExists(second));
}

TEST(LeftoverTablesTest, SixteenLocationsAndSixRules) {
  const std::vector<LeftoverLocation> locations = leftoverLocations();
  ASSERT_EQ(locations.size(), 16u);
  EXPECT_EQ(locations[4].label, "App Container");
  EXPECT_EQ(locations[13].label, "Crash Reports");
  EXPECT_EQ(locations, leftoverLocations());
  const std::vector<AppOverride> overrides = appOverrides();
  ASSERT_EQ(overrides.size(), 6u);
  EXPECT_EQ(overrides[0].excludeLocations, std::vector<std::string>{"containers"});
  EXPECT_EQ(overrides[3].nameAliases, (std::vector<std::string>{"Code", "Visual Studio Code", "VSCode"}));
  for (const AppOverride& rule : overrides) EXPECT_TRUE(rule.extraPaths.empty());
}

}  // namespace
}  // namespace bm
