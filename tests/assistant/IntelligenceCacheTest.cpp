/*
 * Checks a store of short answers that looks them up by key, drops them by age and number, and can
 * keep them in a JSON file. A key is a hash of the facts behind an answer, so facts that change
 * enough lead to a new key and not to an old answer. Time comes from a clock that most tests here
 * move or read by hand, passed in as a function. With a path, an answer reaches the disk through
 * store, save and flush in that order, and a later cache on the same path loads it.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "assistant/IntelligenceCache.h"
#include "assistant/IntelligenceFacts.h"
#include "base/HexString.h"
#include "platform/Sha256.h"
#include "support/TempTree.h"

namespace bm {
namespace {

constexpr double kDay = 86400;

struct Clock {
  double now = 1.8e9;
  // The returned function holds a pointer to this object, not a copy of the time, so a later
  // change to now is seen by a cache already built. The clock must therefore stay in place and
  // outlive that cache; the tests declare it first.
  std::function<Date()> function() {
    return [this] { return Date::fromSeconds(now); };
  }
};

std::string keyOf(const std::string& text) {
  return hexString(sha256(text));
}

// Names come back sorted because readdir promises no order. Dot entries are skipped, and a folder
// that can't be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExplainCacheKeyTest, HashesTheSevenParts) {
  ExplainRequest request;
  request.displayPath = "/p";
  request.physicalBytes = 1073741824;  // bucket 218
  // The text is split into several literals because a \x escape takes in every hex digit after it:
  // \x1f followed directly by the c of claudeCode would read as \x1fc. An unset date or verdict is
  // written as "-", and having no markers leaves the last part empty.
  EXPECT_EQ(explainCacheKey(request, IntelligenceProvider::claudeCode), keyOf("v1\x1f"
                                                                              "claudeCode\x1f/p\x1f-\x1f"
                                                                              "218\x1f-\x1f"));
  request.modified = Date::fromSeconds(1700000000.9);
  request.catalogVerdict = "Rebuilds itself";
  request.markers = {"a", "b"};
  // The expected buckets agree with the whole part of log(size) / log(1.1): 1000 gives 72.47, 1050
  // gives 72.99 and 1100 gives 73.48. So the first two share a key and the third does not.
  request.physicalBytes = 1000;  // bucket 72
  EXPECT_EQ(explainCacheKey(request, IntelligenceProvider::codex), keyOf("v1\x1f"
                                                                         "codex\x1f/p\x1f"
                                                                         "1700000000\x1f"
                                                                         "72\x1fRebuilds itself\x1f"
                                                                         "a,b"));

  const std::string base = explainCacheKey(request, IntelligenceProvider::codex);
  EXPECT_EQ(base.size(), 64u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
  ExplainRequest other = request;
  other.isDirectory = true;
  other.lastOpened = Date::fromSeconds(5);
  other.ownerBundleID = "org.example";
  other.physicalBytes = 1050;
  EXPECT_EQ(explainCacheKey(other, IntelligenceProvider::codex), base) << "the same facts of the key";
  other.physicalBytes = 1100;  // bucket 73
  EXPECT_NE(explainCacheKey(other, IntelligenceProvider::codex), base);
  EXPECT_NE(explainCacheKey(request, IntelligenceProvider::claudeCode), base);
  // Size 0 has no logarithm, yet it must still give a key, the same one as size 1.
  ExplainRequest zero, one;
  one.physicalBytes = 1;
  EXPECT_EQ(explainCacheKey(zero, IntelligenceProvider::codex), explainCacheKey(one, IntelligenceProvider::codex));
}

TEST(IntelligenceCacheTest, EntriesLastThirtyDays) {
  Clock clock;
  IntelligenceCache cache(std::nullopt, clock.function());
  EXPECT_FALSE(cache.store("A cache.", "k"));  // in memory: nothing to save
  clock.now += IntelligenceCache::maximumAgeSeconds - 1;
  EXPECT_EQ(cache.sentence("k"), "A cache.");
  // An age equal to the limit is already too old; one second less was still served.
  clock.now += 1;
  EXPECT_EQ(cache.sentence("k"), std::nullopt);
  EXPECT_TRUE(cache.entries().empty()) << "the stale entry is removed";
  cache.store("Future", "f");
  clock.now -= 10 * kDay;  // a clock set back: the entry counts as fresh
  EXPECT_EQ(cache.sentence("f"), "Future");
}

TEST(IntelligenceCacheTest, KeepsTheFourHundredNewest) {
  Clock clock;
  IntelligenceCache cache(std::nullopt, clock.function());
  for (int i = 0; i < 400; ++i) {
    cache.store("s" + std::to_string(i), "k" + std::to_string(i));
    clock.now += 1;
  }
  cache.store("again", "k5");  // replaces: nothing goes
  EXPECT_EQ(cache.entries().size(), 400u);
  EXPECT_EQ(cache.sentence("k0"), "s0");
  // Reading k0 just before doesn't save it: the time of storing decides what goes, not the last
  // use.
  cache.store("new", "k400");
  EXPECT_EQ(cache.entries().size(), 400u);
  EXPECT_EQ(cache.sentence("k0"), std::nullopt) << "the oldest went";
  EXPECT_EQ(cache.sentence("k1"), "s1");
  EXPECT_EQ(cache.sentence("k5"), "again");
}

TEST(IntelligenceCacheTest, ReadsAndWritesItsFile) {
  test::TempTree tree;
  const std::string path = tree.path("IntelligenceCache.json");
  Clock clock;
  // Dates in the file count seconds from 2001, while the clock counts from 1970.
  const double now2001 = clock.now - kSecondsFrom1970To2001;
  nlohmann::json stored = {{"old", {{"sentence", "Too old."}, {"date", now2001 - 31 * kDay}}},
                           {"young", {{"sentence", "Still good."}, {"date", now2001 - kDay + 0.25}}}};
  tree.file("IntelligenceCache.json", stored.dump());
  {
    IntelligenceCache cache(path, clock.function());
    EXPECT_EQ(cache.entries().size(), 1u);
    EXPECT_EQ(cache.sentence("young"), "Still good.");
    EXPECT_TRUE(cache.store("Fresh / new.", "fresh"));
    cache.save();
    cache.flush();
    EXPECT_EQ(cache.lastSaveError(), std::nullopt);
  }
  auto written = nlohmann::json::parse(test::readFile(path));
  EXPECT_EQ(written.size(), 2u);
  EXPECT_EQ(written["fresh"]["sentence"], "Fresh / new.");
  EXPECT_DOUBLE_EQ(written["fresh"]["date"].get<double>(), now2001);
  // An entry loaded from disk is written back with its own date, quarter second included. A
  // rewrite must not make it younger.
  EXPECT_DOUBLE_EQ(written["young"]["date"].get<double>(), now2001 - kDay + 0.25);

  IntelligenceCache again(path, clock.function());
  EXPECT_EQ(again.sentence("fresh"), "Fresh / new.");
}

TEST(IntelligenceCacheTest, AnUnreadableFileIsMovedAsideNotOverwritten) {
  // Broken syntax, a sentence that isn't text, a top level that isn't an object, and nesting cut
  // short: each one spoils the whole file, not just an entry.
  const char* contents[] = {"{not json", R"({"k":{"sentence":1,"date":2}})", "[1,2]", "{\"k\":[[[[[[[[[["};
  for (const char* content : contents) {
    test::TempTree tree;
    const std::string path = tree.file("IntelligenceCache.json", content);
    IntelligenceCache cache(path);
    EXPECT_TRUE(cache.entries().empty()) << content;
    cache.store("s", "k");
    cache.save();
    cache.flush();
    auto files = filesIn(tree.root());
    // One file is the new cache, the other the old content under its new name. The plain name is a
    // prefix of the longer one, so it sorts first.
    ASSERT_EQ(files.size(), 2u) << content;
    EXPECT_EQ(files[0], "IntelligenceCache.json");
    EXPECT_TRUE(files[1].starts_with("IntelligenceCache.json.unreadable-")) << files[1];
    EXPECT_EQ(test::readFile(tree.path(files[1])), content);
    EXPECT_EQ(IntelligenceCache(path).sentence("k"), "s");
  }
}

}  // namespace
}  // namespace bm
