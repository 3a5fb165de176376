#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stop_token>

#include "apps/InstalledBundleCatalog.h"
#include "base/CleanerError.h"
#include "support/AppHome.h"
#include "support/ProcessHelpers.h"

namespace bm {
namespace {

struct CatalogTest : ::testing::Test {
  test::AppHome fixture;
  std::string apps = fixture.applications();

  std::vector<std::string> paths(const InstalledBundleCatalog& catalog) {
    std::vector<std::string> out;
    for (const InstalledBundle& bundle : catalog.bundles) out.push_back(bundle.path);
    return out;
  }
};

TEST_F(CatalogTest, WalksRootsAndOnePlainFolderBelow) {
  fixture.addBundle(apps, "Zoom.app", {.identifier = "us.zoom.Zoom"});
  fixture.addBundle(apps + "/Utilities", "Disk.app", {.identifier = "org.sample.Disk"});
  fixture.addBundle(apps, "Apps.app", {.identifier = "Com.Vendor.App"});
  fixture.addBundle(apps + "/Tools/More", "Deep.app", {.identifier = "org.sample.deep"});
  fixture.addBundle(apps, ".Hidden.app", {.identifier = "org.sample.hidden"});
  fixture.addBundle(apps, "Loud.APP", {.identifier = "org.sample.loud"});
  fixture.tree().file("Applications/File.app", "not a bundle");
  fixture.tree().symlink(apps + "/Utilities", "Applications/Tools Link");

  InstalledBundleCatalog catalog = scanInstalledBundles(fixture.home(), {apps, apps + "/", fixture.homeApplications()});
  EXPECT_EQ(paths(catalog), (std::vector<std::string>{apps + "/Apps.app", apps + "/Loud.APP",
                                                      apps + "/Utilities/Disk.app", apps + "/Zoom.app"}));
  EXPECT_EQ(catalog.bundles[1].stem, "Loud");
  EXPECT_TRUE(catalog.warnings.empty());
  EXPECT_EQ(catalog.notes, std::vector<std::string>{"Not followed: folder link " + apps + "/Tools Link"});
  EXPECT_TRUE(catalog.identifiers.count("com.vendor.app"));
  EXPECT_TRUE(catalog.vendorPrefixes.count("com.vendor"));
  EXPECT_TRUE(catalog.identifiers.count("org.sample.disk"));
  EXPECT_FALSE(catalog.identifiers.count("org.sample.deep"));
  ASSERT_TRUE(catalog.bundles[0].installedAt);
  EXPECT_EQ(catalog.bundles[0].installedAtSource, InstallDateSource::creation);
  EXPECT_EQ(catalog.bundles[0].displayName, std::nullopt);
}

TEST_F(CatalogTest, LinksAreReadBehindWithoutFollowingTheWay) {
  std::string real = fixture.addBundle(fixture.tree().path("Other"), "Real.app", {.identifier = "org.Sample.Real"});
  fixture.addAppLink(apps, "Mirror.app", "../Other/Real.app");
  fixture.addAppLink(apps, "Climb.app", "../../../../../../../../../../../../../../x.app");
  fixture.addAppLink(apps, "System.app", "/System/Applications/Nothing.app");
  fixture.tree().symlink(fixture.tree().path("Other"), "Alias");
  fixture.addAppLink(apps, "Through.app", fixture.tree().path("Alias/Real.app"));
  fixture.addAppLink(apps, "Long.app", std::string(1100, 'x') + ".app");

  InstalledBundleCatalog catalog = scanInstalledBundles(fixture.home(), {apps});
  ASSERT_EQ(catalog.bundles.size(), 5u);
  for (const InstalledBundle& link : catalog.bundles) EXPECT_EQ(link.kind, InstalledBundle::Kind::link);
  const InstalledBundle& mirror = catalog.bundles[2];
  EXPECT_EQ(mirror.path, apps + "/Mirror.app");
  EXPECT_EQ(mirror.otherIdentifiers, std::vector<std::string>{"org.Sample.Real"});
  EXPECT_TRUE(catalog.identifiers.count("org.sample.real"));
  EXPECT_EQ(catalog.notes, std::vector<std::string>{"Not read: system app link " + apps + "/System.app"});
  EXPECT_EQ(catalog.warnings,
            (std::vector<std::string>{"Could not read the app behind the link " + apps + "/Climb.app",
                                      "Could not read the app behind the link " + apps + "/Long.app",
                                      "Could not read the app behind the link " + apps + "/Through.app"}));
  (void)real;
}

TEST_F(CatalogTest, WhatCannotBeReadIsAWarning) {
  fixture.tree().dir("Applications/Hollow.app/Contents");
  fixture.tree().file("home/Applications", "a file");
  fixture.tree().symlink(apps, "Linked");
  InstalledBundleCatalog catalog = scanInstalledBundles(
      fixture.home(), {apps, fixture.homeApplications(), fixture.tree().path("Linked"), "relative", "~/Missing"});
  ASSERT_EQ(catalog.bundles.size(), 1u);
  EXPECT_EQ(catalog.bundles[0].bundleIdentifier, std::nullopt);
  EXPECT_EQ(catalog.bundles[0].installedAt, std::nullopt);
  EXPECT_EQ(catalog.warnings, (std::vector<std::string>{
                                  "Could not read the identifier of " + apps + "/Hollow.app",
                                  fixture.homeApplications() + " is not a folder",
                                  fixture.tree().path("Linked") + " is a link; the apps it points to were not read"}));
}

// An app entry that cannot be looked at might be an installed app: the list
// is then incomplete, never silently short.
TEST_F(CatalogTest, AnUnreadableEntryMakesTheListIncomplete) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  fixture.addBundle(apps + "/Locked", "Hidden.app", {.identifier = "org.sample.hidden"});
  chmod(fixture.tree().root().c_str(), 0755);
  chmod(apps.c_str(), 0755);
  chmod((apps + "/Locked").c_str(), 0644);  // listable names, no stat
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        InstalledBundleCatalog catalog = scanInstalledBundles(fixture.home(), {apps});
        return catalog.bundles.empty() && catalog.warnings.size() == 1 &&
               catalog.warnings[0] == "Could not read " + apps + "/Locked/Hidden.app: Permission denied";
      },
      &why))
      << why;
  chmod((apps + "/Locked").c_str(), 0755);
}

TEST_F(CatalogTest, AStopEndsTheScanWithNothing) {
  fixture.addBundle(apps, "A.app", {.identifier = "org.sample.a"});
  std::stop_source stop;
  stop.request_stop();
  try {
    scanInstalledBundles(fixture.home(), {apps}, stop.get_token());
    FAIL() << "no stop";
  } catch (const CleanerError& error) {
    EXPECT_TRUE(error.isCancellation());
    EXPECT_STREQ(error.what(), "Operation cancelled");
  }
}

TEST(VendorPrefixTest, FirstTwoParts) {
  EXPECT_EQ(vendorPrefix("com.vendor.app"), "com.vendor");
  EXPECT_EQ(vendorPrefix("com.vendor"), "com.vendor");
  EXPECT_EQ(vendorPrefix("com"), std::nullopt);
  EXPECT_EQ(vendorPrefix("com."), std::nullopt);
  EXPECT_EQ(vendorPrefix(".com.x"), std::nullopt);
  EXPECT_EQ(vendorPrefix("com..x"), std::nullopt);
}

}  // namespace
}  // namespace bm
