/*
 * Runs AppScanner over app bundles built in a fixture home and checks which ones it lists, in what
 * order, and where their names, sizes, dates and flags come from. The fixture's scan() builds a
 * new scanner from the members at each call, so a test changes recentlyUsed, mounts, own or paths
 * and scans again to see the effect. Bundle sizes and developer names are also checked through the
 * scanner's static functions, without a scan.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <stop_token>

#include "apps/AppScanner.h"
#include "base/LstatIdentityToken.h"
#include "fs/PathPolicy.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

// Member order matters: `apps` and `paths` are initialised from `fixture`, so it must be declared
// before them.
struct AppScannerTest : ::testing::Test {
  test::AppHome fixture;
  std::string apps = fixture.applications();
  std::unordered_map<std::string, Date> recentlyUsed;
  std::vector<MountEntry> mounts;
  std::optional<std::string> own;
  std::shared_ptr<const PathPolicy> paths = test::pathsOf(fixture.home());

  std::vector<InstalledApp> scan(std::vector<std::string> roots = {}, std::stop_token stop = {}) {
    // An empty list stands for the fixture's applications folder, so a test cannot pass an empty
    // list on to the scanner through here.
    if (roots.empty()) roots = {apps};
    // The two lambdas hold `this` and read the members when called; the scanner lives only within
    // this call, so they cannot outlast the fixture.
    AppScanner scanner(AppScanner::Environment{paths, [this] { return recentlyUsed; }, [this] { return mounts; }, own});
    return scanner.scan(roots, stop);
  }
};

TEST_F(AppScannerTest, ListsPlainBundlesLargestFirst) {
  // The blanks around the identifier must be trimmed; the check below expects the bare
  // "org.sample.big".
  const std::string big =
      fixture.addBundle(apps, "Big.app", {.identifier = "  org.sample.big\n", .name = "Big", .bytes = 200000});
  fixture.addBundle(apps, "Zeta.app", {.identifier = "org.sample.zeta", .name = "Zeta", .bytes = 4096});
  fixture.addBundle(apps, "alpha.app", {.identifier = "org.sample.alpha", .name = "alpha", .bytes = 4096});
  // The extension counts in any case, so this one is listed.
  fixture.addBundle(apps, "Loud.APP", {.identifier = "org.sample.loud"});
  // From here on nothing may be listed: a hidden name, an identifier with a slash, a blank
  // identifier, a link to a bundle, a plain file, and a bundle one folder further down.
  fixture.addBundle(apps, ".Hidden.app", {.identifier = "org.sample.hidden"});
  fixture.addBundle(apps, "Slash.app", {.identifier = "org.sample/slash"});
  fixture.addBundle(apps, "Blank.app", {.identifier = " \t"});
  fixture.addAppLink(apps, "Link.app", big);
  fixture.tree().file("Applications/File.app", "x");
  fixture.addBundle(apps + "/Folder", "Nested.app", {.identifier = "org.sample.nested"});

  // The same root twice, once with a trailing slash. The count of four (Big, Zeta, alpha, Loud)
  // shows that no app is listed twice.
  const std::vector<InstalledApp> found = scan({apps, apps + "/"});
  std::vector<std::string> names;
  for (const InstalledApp& app : found) names.push_back(app.name);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "Big");
  // Equal sizes by name in code-point order: upper case first.
  EXPECT_EQ(std::find(names.begin(), names.end(), "Zeta") < std::find(names.begin(), names.end(), "alpha"), true);
  EXPECT_NE(std::find(names.begin(), names.end(), "Loud"), names.end());
  const InstalledApp& first = found[0];
  EXPECT_EQ(first.id, big);
  EXPECT_EQ(first.bundleIdentifier, "org.sample.big");
  EXPECT_EQ(first.fileIdentity, lstatIdentityToken(big));
  // A lower bound, since the bundle's other files and the rounding to disk blocks add to the
  // 200000 bytes.
  EXPECT_GE(first.appSize, 200000u);
  EXPECT_TRUE(first.isUserOwned);
  EXPECT_FALSE(first.isSandboxed);
  // The scan leaves data unset, the state that rowFacts shows as still measuring.
  EXPECT_FALSE(first.data);
  EXPECT_TRUE(first.addedDate);
}

TEST_F(AppScannerTest, MeasuresABundleByTheAppsPolicy) {
  const std::string app = fixture.addBundle(apps, "Big.app", {.identifier = "org.sample.big", .name = "Big"});
  fixture.tree().sizedFile("Applications/Big.app/Contents/Resources/Music/song.flac", 300000);
  ASSERT_EQ(scan().size(), 1u);
  EXPECT_GE(scan()[0].appSize, 300000u);
  // The user named a folder inside the bundle their Music: the policy the
  // app moves by protects it, and the scanner measures by that same policy.
  paths = std::make_shared<const PathPolicy>(paths->paths(), std::vector{app + "/Contents/Resources/Music"});
  // The 300000-byte song is now left out of the sum, and the rest of the bundle is far smaller
  // than that.
  EXPECT_LT(scan()[0].appSize, 300000u);
}

TEST_F(AppScannerTest, NamesDatesAndFlags) {
  const std::string app =
      fixture.addBundle(apps, "Tool.app",
                        {.identifier = "org.sample.tool",
                         .copyright = "Copyright \u00a9 2020\u20132024 Example Corp. All rights reserved.",
                         .executable = "tool"});
  fixture.tree().file("Applications/Tool.app/Contents/Info.plist",
                      test::AppHome::xmlPropertyList({{"CFBundleIdentifier", "org.sample.tool"},
                                                      {"CFBundleDisplayName", ""},
                                                      {"CFBundleName", "Tool Pro"},
                                                      {"NSHumanReadableCopyright", "\u00a9 2019 Example, LLC."},
                                                      {"CFBundleExecutable", "tool"}}));
  // A container folder in the home named after the identifier is what marks the app as sandboxed.
  fixture.tree().dir("home/Library/Containers/org.sample.tool");
  // The recent entry is a file inside the bundle, not the bundle itself; its date still counts as
  // a use of the app.
  recentlyUsed[app + "/Contents/Resources/doc.txt"] = Date::fromSeconds(1.6e9);
  // The running app leaves itself out of the list. The case differs from the bundle's identifier
  // on purpose: the comparison must ignore it.
  own = "ORG.SAMPLE.OWN";
  fixture.addBundle(apps, "Own.app", {.identifier = "org.sample.own"});

  std::vector<InstalledApp> found = scan();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Tool Pro");
  EXPECT_EQ(found[0].developer, "Example, LLC");
  EXPECT_TRUE(found[0].isSandboxed);
  EXPECT_TRUE(found[0].spotlightIndexed);
  EXPECT_EQ(found[0].lastUsedDate, Date::fromSeconds(1.6e9));
}

// The program's access time says the app ran, where the mount keeps access
// times; the access of an install does not count.
TEST_F(AppScannerTest, AccessTimesOfTheProgramCountWhereTheMountKeepsThem) {
  const std::string app = fixture.addBundle(apps, "Run.app", {.identifier = "org.sample.run", .executable = "run"});
  const std::string program = app + "/Contents/MacOS/run";
  // One mount at the root covers the fixture's folder, wherever that lies.
  mounts = {MountEntry{0, "/", "/", "ext4", "/dev/x", false}};
  std::vector<InstalledApp> installed = scan();
  ASSERT_EQ(installed.size(), 1u);
  // True although recentlyUsed is empty: access times could show an open here, so a missing date
  // means never opened and not unknown.
  EXPECT_TRUE(installed[0].spotlightIndexed);
  EXPECT_FALSE(installed[0].lastUsedDate);  // never opened

  // Whole seconds, because the timestamp below has no nanoseconds and the date is compared
  // exactly. Two hours ahead keeps it well clear of the access made by the install.
  const double later = std::floor(Date::now().secondsSince1970) + 7200;
  // The modification time is left as it is, so the access time is the only thing that changes.
  timespec times[2] = {{static_cast<time_t>(later), 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, program.c_str(), times, 0), 0);
  EXPECT_EQ(scan()[0].lastUsedDate, Date::fromSeconds(later));

  // The file keeps its later access time, but on such a mount it proves nothing, so both the date
  // and the flag must go.
  mounts[0].noAccessTimes = true;
  std::vector<InstalledApp> blind = scan();
  EXPECT_FALSE(blind[0].spotlightIndexed);
  EXPECT_FALSE(blind[0].lastUsedDate);
}

TEST_F(AppScannerTest, AHardLinkedFileCountsOnceAndAStopEndsTheScan) {
  const std::string app = fixture.addBundle(apps, "Links.app", {.identifier = "org.sample.links", .bytes = 100000});
  // Measured before the second name exists, as the value to compare with.
  const uint64_t once = AppScanner::bundleAllocatedSize(*test::pathsOf(fixture.home()), app);
  // A hard link is another name for the same storage, so the size must stay exactly the same.
  fixture.tree().hardlink("Applications/Links.app/Contents/Resources/data.bin",
                          "Applications/Links.app/Contents/Resources/twin.bin");
  EXPECT_EQ(AppScanner::bundleAllocatedSize(*test::pathsOf(fixture.home()), app), once);
  // A bundle that is not there measures 0 and is no error.
  EXPECT_EQ(AppScanner::bundleAllocatedSize(*test::pathsOf(fixture.home()), apps + "/Missing.app"), 0u);

  std::stop_source stop;
  // The stop is asked for before the scan begins. Links.app is there to be found, so the empty
  // result comes from the stop.
  stop.request_stop();
  EXPECT_TRUE(scan({apps}, stop.get_token()).empty());
  EXPECT_TRUE(scan({fixture.tree().path("Nothing")}).empty());
}

TEST(AppScannerDeveloperTest, DeveloperNames) {
  struct Case {
    std::optional<std::string> copyright;
    std::optional<std::string> developer;
  };
  const Case cases[] = {
      {"Copyright \u00a9 2020\u20132024 Example Corp. All rights reserved.", "Example Corp"},
      {"\u00a9 2019 Example, LLC.", "Example, LLC"},
      {"\u00a92021 Example Inc. ALL RIGHTS RESERVED", "Example Inc"},
      {"Copyright (c) 2020 Example", "Copyright (c) 2020 Example"},
      {"All rights reserved.", std::nullopt},
      {"   ", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AppScanner::developerName(c.copyright), c.developer) << c.copyright.value_or("-");
}

}  // namespace
}  // namespace bm
