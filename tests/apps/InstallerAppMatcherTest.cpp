/*
 * Checks how an installer's file name is read and matched with an installed Flatpak. A name is
 * split into groups of tokens, from which an exact form (all tokens) and a loose form (less
 * versions, architectures and installer words) are made. installerStem gives the loose form of the
 * file name without its extension, and match looks that stem up among the catalog's apps.
 */
#include <gtest/gtest.h>

#include "apps/InstallerAppMatcher.h"

namespace bm {
namespace {

using Groups = std::vector<std::vector<std::string>>;

// Blanks and signs separate groups; a change from lower case or a digit to upper case separates
// tokens within one. So "Setup2Go" gives "Setup2" and "Go", while the capitals in "QXEdit" hold
// together and accented letters do not split a word.
TEST(InstallerAppMatcherTest, NamesSplitIntoGroupsOfTokens) {
  EXPECT_EQ(nameTokenGroups("Northwind Editor"), (Groups{{"Northwind"}, {"Editor"}}));
  EXPECT_EQ(nameTokenGroups("NorthwindEditor"), (Groups{{"Northwind", "Editor"}}));
  EXPECT_EQ(nameTokenGroups("talkpadInstallerFull"), (Groups{{"talkpad", "Installer", "Full"}}));
  EXPECT_EQ(nameTokenGroups("Setup2Go"), (Groups{{"Setup2", "Go"}}));
  EXPECT_EQ(nameTokenGroups("QXEdit"), (Groups{{"QXEdit"}}));
  EXPECT_EQ(nameTokenGroups("Skylark 128.0"), (Groups{{"Skylark"}, {"128"}, {"0"}}));
  EXPECT_EQ(nameTokenGroups("Café Crème"), (Groups{{"Café"}, {"Crème"}}));
  EXPECT_EQ(nameTokenGroups(" - "), Groups{});
}

TEST(InstallerAppMatcherTest, VersionLikeTokens) {
  for (const char* yes : {"2024", "rc1", "build12", "10b5", "v3", "v120", "b45", "r1234", "2b", "3ds", "12ab34"})
    EXPECT_TRUE(isVersionLikeToken(yes)) << yes;
  // Near misses: a word without digits, three letters after the digits ("3abc", "64bit"),
  // architecture names, and a letter outside ASCII.
  for (const char* no : {"build", "v", "3abc", "x86", "64bit", "x64", "beta", "", "2é"})
    EXPECT_FALSE(isVersionLikeToken(no)) << no;
}

TEST(InstallerAppMatcherTest, ExactAndLooseForms) {
  struct Case {
    const char* name;
    const char* exact;
    const char* loose;
  };
  // The exact form joins every token in lower case. The loose form drops such tokens after the
  // first, so "Skylark 128.0" loses "128" and "0". The first token stays whatever it is, which is
  // why "1.0" gives "1" and "Setup Wizard" keeps "setup".
  const Case cases[] = {
      {"Northwind Editor", "northwindeditor", "northwindeditor"},
      {"Talk+Pad", "talkpad", "talkpad"},
      {"Skylark 128.0", "skylark1280", "skylark"},
      {"talkpadInstallerFull", "talkpadinstallerfull", "talkpad"},
      {"LMN-3.0.20-universal", "lmn3020universal", "lmn"},
      {"Harbor-arm64", "harborarm64", "harbor"},
      {"Setup Wizard", "setupwizard", "setupwizard"},
      {"1.0", "10", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstallerAppMatcher::exactForm(c.name), c.exact) << c.name;
    EXPECT_EQ(InstallerAppMatcher::looseForm(c.name), c.loose) << c.name;
  }
}

TEST(InstallerAppMatcherTest, ExtensionsAndStems) {
  // Only the last extension counts, in any case, and it is returned in lower case.
  EXPECT_EQ(installerExtension("Foo.DEB"), "deb");
  EXPECT_EQ(installerExtension("Foo.AppImage"), "appimage");
  EXPECT_EQ(installerExtension("foo_12.snap"), "snap");
  // Another system's disk images and packages are no installers here.
  for (const char* none :
       {"Foo.deb.zip", "Foo.", "Foo", ".deb", ".Foo.deb", "notes.txt", "Foo.dmg", "Foo.pkg", "Foo.mpkg", "Foo.xip"})
    EXPECT_EQ(installerExtension(none), std::nullopt) << none;
  EXPECT_EQ(installerStem("Skylark 128.0.flatpak"), "skylark");
  EXPECT_EQ(installerStem("ABC.deb"), "abc");
  EXPECT_EQ(installerStem("Setup.rpm"), "setup");
  // A name made only of version-like tokens says nothing about an app, so it gives no stem,
  // although looseForm would return "1" for "1.0".
  for (const char* weak : {"1.0.deb", "v2.rpm", "123.flatpak", "notes.txt"})
    EXPECT_EQ(installerStem(weak), std::nullopt) << weak;
}

// Path and identifier both derive from the stem, so two calls with one stem differ only in the
// kind.
InstalledBundle app(const std::string& stem, AppKind kind = AppKind::flatpakUser) {
  InstalledBundle flatpak;
  flatpak.path = "/var/lib/flatpak/app/org.sample." + InstallerAppMatcher::exactForm(stem);
  flatpak.stem = stem;
  flatpak.appId = "org.sample." + InstallerAppMatcher::exactForm(stem);
  flatpak.appKind = kind;
  return flatpak;
}

TEST(InstallerAppMatcherTest, OneAppByItsExactFormMatches) {
  InstalledBundleCatalog catalog;
  for (const char* stem : {"Skylark", "Northwind Editor", "Talk+Pad", "Foo 2"}) catalog.bundles.push_back(app(stem));
  catalog.bundles.push_back(app("Twin"));
  // The same app as a user and a system Flatpak: two candidates for one name, so neither may be
  // chosen.
  catalog.bundles.push_back(app("Twin", AppKind::flatpakSystem));
  catalog.bundles.push_back(app("Packaged", AppKind::package));  // only Flatpaks are matched by name
  const InstallerAppMatcher matcher = InstallerAppMatcher::flatpaks(catalog);
  using Kind = InstallerAppMatcher::Outcome::Kind;
  struct Case {
    const char* file;
    Kind kind;
    const char* app;
  };
  // "Foo 2.flatpak" has the stem "foo", but the app's exact form is "foo2"; only their loose forms
  // agree, which is weak and no match. "Skylark 128.0.flatpak" gives "skylark", the exact form of
  // one app.
  const Case cases[] = {
      {"Skylark 128.0.flatpak", Kind::matched, "Skylark"},
      {"NorthwindEditor.flatpak", Kind::matched, "Northwind Editor"},
      {"talkpadInstallerFull.flatpak", Kind::matched, "Talk+Pad"},
      {"Foo 2.flatpak", Kind::weak, ""},
      {"Twin.flatpak", Kind::ambiguous, ""},
      {"Packaged.flatpak", Kind::none, ""},
      {"Other.flatpak", Kind::none, ""},
  };
  for (const Case& c : cases) {
    // Every file in the table must yield a stem, since the result is dereferenced unchecked.
    InstallerAppMatcher::Outcome outcome = matcher.match(*installerStem(c.file));
    EXPECT_EQ(outcome.kind, c.kind) << c.file;
    // The outcome's app is read only for a match.
    if (c.kind == Kind::matched) {
      EXPECT_EQ(outcome.app->stem, c.app) << c.file;
    }
  }
}

}  // namespace
}  // namespace bm
