/*
 * Builds a CatalogIndex from small hand-made catalogues and checks which target claims a path.
 * Building turns each template into an absolute prefix, with ~ resolved through the PathPolicy,
 * and puts the longest first, so a lookup yields the most specific entry that holds the path, or a
 * null pointer. A spec may also carry a pattern that narrows its claim below the template. The
 * tests create none of these paths on disk.
 */
#include <gtest/gtest.h>

#include "fs/PathPolicy.h"
#include "scan/CatalogIndex.h"

namespace bm {
namespace {

// Title and subtitle are derived from the id, so a test can foresee the text used when there is no
// narration. Risk and comesBack are fixed values that the index is expected to carry over.
Target target(std::string id, std::vector<std::string> templates, std::optional<std::string> narration = std::nullopt) {
  Target t;
  t.id = id;
  t.title = id + " title";
  t.subtitle = id + " subtitle";
  t.risk = RiskLevel::disruptive;
  t.comesBack = ComesBack::downloadsAgain;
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
  // A fixed home keeps the results independent of the user who runs the tests.
  const PathPolicy paths{HomePaths{"/home/ann", "/home/ann/.local/share/Trash"}, {}};
};

TEST_F(CatalogIndexTest, TemplatesBecomePrefixesLongestFirst) {
  CatalogIndex index =
      CatalogIndex::build(paths, {target("home", {"~"}), target("caches", {"~/.cache", "/var/tmp/x"}, "Narrated")});
  // One entry per template, not per target: one from home and two from caches.
  ASSERT_EQ(index.entries.size(), 3u);
  // The prefixes are 16, 10 and 9 characters long, so home comes last although the catalogue names
  // it first.
  EXPECT_EQ(index.entries[0].prefix, "/home/ann/.cache");
  EXPECT_EQ(index.entries[0].narration, "Narrated");
  EXPECT_EQ(index.entries[0].risk, RiskLevel::disruptive);
  EXPECT_EQ(index.entries[0].comesBack, ComesBack::downloadsAgain);
  EXPECT_EQ(index.entries[1].prefix, "/var/tmp/x");
  EXPECT_EQ(index.entries[2].prefix, "/home/ann");
  EXPECT_EQ(index.entries[2].narration, "home subtitle");  // no narration: the subtitle
}

TEST_F(CatalogIndexTest, LookupTable) {
  CatalogIndex index = CatalogIndex::build(
      paths, {target("home", {"~"}), target("caches", {"~/.cache"}), target("wild", {"~/.config/*/logs"})});
  struct Case {
    const char* path;
    const char* expected;  // nullptr: nothing
  };
  // A prefix must end at a path separator or at the end of the path. So .cacheOld is not in .cache
  // and falls back to home, and /home/annex is not in /home/ann and finds nothing.
  const Case cases[] = {
      {"/home/ann/.cache", "caches"},
      {"/home/ann/.cache/com.example/x", "caches"},
      {"/home/ann/.cacheOld", "home"},
      {"/home/ann", "home"},
      {"/home/ann/Documents/a.pdf", "home"},
      {"/home/ann/.config/App/logs", "home"},  // a wildcard is literal text
      {"/home/ann/.config/*/logs/x", "wild"},
      {"/home/annex", nullptr},
      {"/etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    const CatalogIndex::Entry* entry = index.lookup(c.path);
    if (!c.expected) {
      EXPECT_EQ(entry, nullptr) << c.path;
    } else {
      // Must be an assertion that ends the test, since the next line reads through the pointer.
      ASSERT_NE(entry, nullptr) << c.path;
      EXPECT_EQ(entry->targetId, c.expected) << c.path;
    }
  }
}

TEST_F(CatalogIndexTest, EqualPrefixesKeepCatalogueOrder) {
  // Both prefixes are equal in length and text, so ordering by length must leave them as the
  // catalogue had them for the first to win.
  CatalogIndex index = CatalogIndex::build(paths, {target("first", {"~/a"}), target("second", {"~/a"})});
  ASSERT_NE(index.lookup("/home/ann/a/x"), nullptr);
  EXPECT_EQ(index.lookup("/home/ann/a/x")->targetId, "first");
}

TEST_F(CatalogIndexTest, EmptyIndexFindsNothing) {
  CatalogIndex index = CatalogIndex::build(paths, {});
  EXPECT_EQ(index.lookup("/home/ann"), nullptr);
  EXPECT_EQ(index.lookup("/"), nullptr);
}

// A spec with a pattern claims only what the pattern picks below its
// template, never the folder that holds it.
TEST_F(CatalogIndexTest, PatternsClaimOnlyWhatTheyPick) {
  // Builds a target with a single template and sets the pattern on that one path.
  const auto patterned = [](std::string id, std::string templatePath, std::string pattern) {
    Target t = target(std::move(id), {std::move(templatePath)});
    t.paths[0].pattern = std::move(pattern);
    return t;
  };
  CatalogIndex index = CatalogIndex::build(
      paths, {patterned("gpu", "~/.config/google-chrome", "*/GPUCache"),
              target("shader", {"~/.config/google-chrome/ShaderCache"}), patterned("menu", "~/.cache", "ksycoca6_*"),
              patterned("fonts", "~/.var/app", "*/cache/fontconfig"),
              patterned("studio", "~/.cache/Google", "AndroidStudio*/caches")});
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/ann/.config/google-chrome/Default/GPUCache", "gpu"},
      {"/home/ann/.config/google-chrome/Profile 1/GPUCache/data_1", "gpu"},
      {"/home/ann/.config/google-chrome/Default/History", nullptr},
      {"/home/ann/.config/google-chrome/Default", nullptr},
      {"/home/ann/.config/google-chrome", nullptr},
      {"/home/ann/.config/google-chrome/ShaderCache/GPUCache", "shader"},  // the longer location first
      {"/home/ann/.config/google-chrome/ShaderCache/data_0", "shader"},
      {"/home/ann/.cache/ksycoca6_en_ab12", "menu"},
      {"/home/ann/.cache/thumbnails", nullptr},
      {"/home/ann/.cache", nullptr},
      {"/home/ann/.var/app/org.mozilla.firefox/cache/fontconfig/x", "fonts"},
      {"/home/ann/.var/app/org.mozilla.firefox/cache/mozilla", nullptr},
      {"/home/ann/.var/app/org.mozilla.firefox", nullptr},
      {"/home/ann/.cache/Google/AndroidStudio2024.1/caches/x", "studio"},
      {"/home/ann/.cache/Google/AndroidStudio2024.1/LocalHistory", nullptr},
  };
  for (const Case& c : cases) {
    const CatalogIndex::Entry* entry = index.lookup(c.path);
    if (!c.expected) {
      // The streamed text is evaluated only when the check fails, and entry is not null then, so
      // reading targetId here is sound.
      EXPECT_EQ(entry, nullptr) << c.path << " claimed by " << entry->targetId;
    } else {
      ASSERT_NE(entry, nullptr) << c.path;
      EXPECT_EQ(entry->targetId, c.expected) << c.path;
    }
  }
}

}  // namespace
}  // namespace bm
