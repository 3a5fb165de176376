/*
 * Checks what readBundleFacts takes from a bundle's property lists: an identifier, a name, and the
 * identifiers of apps wrapped inside. Tests write bundles into the fixture's applications folder,
 * and factsOf then reads one by an open folder descriptor and a child name. A bundle with nothing
 * usable gives no facts at all, which is different from facts with an empty field.
 */
#include <gtest/gtest.h>

#include "apps/BundleFacts.h"
#include "apps/VerifiedFolder.h"
#include "support/AppHome.h"

namespace bm {
namespace {

struct BundleFactsTest : ::testing::Test {
  test::AppHome fixture;
  std::string folder = fixture.applications();

  // The parent stays open in this local until the read is done, since only its descriptor is
  // passed on. The check is an EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  std::optional<BundleFacts> factsOf(const std::string& name) {
    ChildOpen parent = openDirectoryByComponents(folder);
    EXPECT_TRUE(parent.opened());
    return readBundleFacts(parent.fd.get(), name);
  }
};

TEST_F(BundleFactsTest, ReadsXmlAndBinaryInfoPlists) {
  fixture.addBundle(folder, "Xml.app", {.identifier = "org.sample.xml", .name = "Xml Tool"});
  fixture.addBundle(folder, "Bin.app", {.identifier = "org.sample.bin", .displayName = "Binary", .binary = true});
  EXPECT_EQ(factsOf("Xml.app"), (BundleFacts{"org.sample.xml", "Xml Tool", {}}));
  EXPECT_EQ(factsOf("Bin.app"), (BundleFacts{"org.sample.bin", "Binary", {}}));
}

TEST_F(BundleFactsTest, IdentifierRules) {
  struct Case {
    std::string identifier;
    std::optional<std::string> expected;
  };
  // Blanks are trimmed first, and a blank identifier counts as none. The longest one taken has 255
  // characters; with 256 it is dropped, not cut.
  const Case cases[] = {
      {"  org.sample.tool\n", "org.sample.tool"},
      {" \t\n", std::nullopt},
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(256, 'a'), std::nullopt},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "T" + std::to_string(i++) + ".app";
    fixture.addBundle(folder, name, {.identifier = c.identifier});
    std::optional<BundleFacts> facts = factsOf(name);
    // No facts and facts without an identifier count as the same result here.
    EXPECT_EQ(facts ? facts->identifier : std::nullopt, c.expected) << c.identifier;
  }
}

TEST_F(BundleFactsTest, ContentsComesFirstThenTheTopLevel) {
  // Both lists carry an identifier, and the one in Contents must win.
  std::string both = fixture.addBundle(folder, "Both.app", {.identifier = "org.sample.inner"});
  fixture.tree().file("Applications/Both.app/Info.plist",
                      test::AppHome::xmlPropertyList({{"CFBundleIdentifier", "org.sample.top"}}));
  EXPECT_EQ(factsOf("Both.app")->identifier, "org.sample.inner");
  // Contents without an identifier: the top-level list is read.
  fixture.tree().file("Applications/Both.app/Contents/Info.plist",
                      test::AppHome::xmlPropertyList({{"CFBundleName", "x"}}));
  // What decides is the missing identifier, not a missing file: the list in Contents is still
  // there and readable.
  EXPECT_EQ(factsOf("Both.app")->identifier, "org.sample.top");
  fixture.addBundle(folder, "Top.app", {.identifier = "org.sample.flat", .infoAtTop = true});
  EXPECT_EQ(factsOf("Top.app")->identifier, "org.sample.flat");
}

// A value of another type is no text, also where the JSON form of a list
// would make it one.
TEST_F(BundleFactsTest, NamesMustBeTexts) {
  // The integer display name is passed over as if absent, so the name comes from CFBundleName.
  fixture.tree().file("Applications/Typed.app/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>org.sample.typed</string>
<key>CFBundleDisplayName</key><integer>3</integer>
<key>CFBundleName</key><string>Typed</string>
</dict></plist>)");
  EXPECT_EQ(factsOf("Typed.app")->name, "Typed");
  // The identifier is a date, and nothing else here could give facts, so there are none.
  fixture.tree().file("Applications/Dated.app/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><date>2024-05-01T10:00:00Z</date>
</dict></plist>)");
  EXPECT_FALSE(factsOf("Dated.app"));
  fixture.addBundle(folder, "Empty.app", {.identifier = "org.sample.empty", .displayName = ""});
  fixture.tree().file(
      "Applications/Empty.app/Contents/Info.plist",
      test::AppHome::xmlPropertyList(
          {{"CFBundleIdentifier", "org.sample.empty"}, {"CFBundleDisplayName", ""}, {"CFBundleName", "N"}}));
  // An empty text is still a text, so it does not give way to "N". The scanner treats the same
  // case differently and shows CFBundleName.
  EXPECT_EQ(factsOf("Empty.app")->name, "");
}

TEST_F(BundleFactsTest, WrappersLinksAndNoFacts) {
  // The wrapper has no identifier or name of its own. The given order is not alphabetical, so a
  // sort by identifier would fail the check.
  fixture.addBundle(folder, "Wrap.app", {.wrapped = {"org.sample.second", "org.sample.first"}});
  // Inner0.app holds the first given, Inner1.app the second: sorted by folder name.
  EXPECT_EQ(factsOf("Wrap.app"), (BundleFacts{std::nullopt, std::nullopt, {"org.sample.second", "org.sample.first"}}));
  std::string real = fixture.addBundle(folder, "Real.app", {.identifier = "org.sample.real"});
  // A link to a bundle is not followed, although its target has good facts.
  fixture.addAppLink(folder, "Link.app", real);
  EXPECT_FALSE(factsOf("Link.app"));
  fixture.tree().dir("Applications/Hollow.app/Contents");
  EXPECT_FALSE(factsOf("Hollow.app"));
  fixture.tree().dir("Applications/Borrowed.app");
  // Contents is a link into a real bundle. Following it would give this folder the identifier of
  // another app.
  fixture.tree().symlink(real + "/Contents", "Applications/Borrowed.app/Contents");
  EXPECT_FALSE(factsOf("Borrowed.app"));
}

TEST(BundleNameTest, AppBundleNames) {
  EXPECT_TRUE(isAppBundleName("X.app"));
  EXPECT_TRUE(isAppBundleName("Tool.APP"));
  // A name needs something before the extension, so ".app" alone is no bundle.
  EXPECT_FALSE(isAppBundleName(".app"));
  EXPECT_FALSE(isAppBundleName("app"));
  EXPECT_FALSE(isAppBundleName("Tool.apps"));
  EXPECT_EQ(bundleStem("Loud.APP"), "Loud");
  // Trimming covers Unicode blanks such as the em space U+2003 and the line separator U+2028; the
  // blank between the letters stays.
  EXPECT_EQ(trimmedWhitespace("\u2003 a b\u2028\n"), "a b");
  EXPECT_EQ(trimmedWhitespace(""), "");
}

}  // namespace
}  // namespace bm
