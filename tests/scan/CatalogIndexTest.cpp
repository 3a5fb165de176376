#include <gtest/gtest.h>

#include "platform/Home.h"
#include "scan/CatalogIndex.h"

namespace bm {
namespace {

Target target(std::string id, std::vector<std::string> templates, std::optional<std::string> narration = std::nullopt) {
  Target t;
  t.id = id;
  t.title = id + " title";
  t.subtitle = id + " subtitle";
  t.risk = RiskLevel::disruptive;
  t.narration = std::move(narration);
  for (auto& p : templates) {
    PathSpec spec;
    spec.templatePath = p;
    t.paths.push_back(spec);
  }
  return t;
}

class CatalogIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { setUserHomePathForTesting("/home/ann"); }
};

TEST_F(CatalogIndexTest, TemplatesBecomePrefixesLongestFirst) {
  CatalogIndex index =
      CatalogIndex::build({target("home", {"~"}), target("caches", {"~/Library/Caches", "/var/tmp/x"}, "Narrated")});
  ASSERT_EQ(index.entries.size(), 3u);
  EXPECT_EQ(index.entries[0].prefix, "/home/ann/Library/Caches");
  EXPECT_EQ(index.entries[0].narration, "Narrated");
  EXPECT_EQ(index.entries[0].risk, RiskLevel::disruptive);
  EXPECT_EQ(index.entries[1].prefix, "/var/tmp/x");
  EXPECT_EQ(index.entries[2].prefix, "/home/ann");
  EXPECT_EQ(index.entries[2].narration, "home subtitle");  // no narration: the subtitle
}

TEST_F(CatalogIndexTest, LookupTable) {
  CatalogIndex index = CatalogIndex::build(
      {target("home", {"~"}), target("caches", {"~/Library/Caches"}), target("wild", {"~/Library/*/Logs"})});
  struct Case {
    const char* path;
    const char* expected;  // nullptr: nothing
  };
  const Case cases[] = {
      {"/home/ann/Library/Caches", "caches"},
      {"/home/ann/Library/Caches/com.app/x", "caches"},
      {"/home/ann/Library/CachesOld", "home"},
      {"/home/ann", "home"},
      {"/home/ann/Documents/a.pdf", "home"},
      {"/home/ann/Library/App/Logs", "home"},  // a wildcard is literal text
      {"/home/ann/Library/*/Logs/x", "wild"},
      {"/home/annex", nullptr},
      {"/etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    const CatalogIndex::Entry* entry = index.lookup(c.path);
    if (!c.expected) {
      EXPECT_EQ(entry, nullptr) << c.path;
    } else {
      ASSERT_NE(entry, nullptr) << c.path;
      EXPECT_EQ(entry->targetId, c.expected) << c.path;
    }
  }
}

TEST_F(CatalogIndexTest, EqualPrefixesKeepCatalogueOrder) {
  CatalogIndex index = CatalogIndex::build({target("first", {"~/a"}), target("second", {"~/a"})});
  ASSERT_NE(index.lookup("/home/ann/a/x"), nullptr);
  EXPECT_EQ(index.lookup("/home/ann/a/x")->targetId, "first");
}

TEST_F(CatalogIndexTest, EmptyIndexFindsNothing) {
  CatalogIndex index = CatalogIndex::build({});
  EXPECT_EQ(index.lookup("/home/ann"), nullptr);
  EXPECT_EQ(index.lookup("/"), nullptr);
}

}  // namespace
}  // namespace bm
