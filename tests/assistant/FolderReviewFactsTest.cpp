/*
 * Checks how a measured folder and its entries become the facts that are sent, and how those are
 * written as JSON. buildFolderReviewFacts turns paths into home form, times into local days and
 * byte counts into text; encodeFactsJSON and prettyPrintedJSON then write them out. Days depend on
 * the process-wide time zone, so tests that compare them pin it first with TimeZone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ReviewTrees.h"
#include "assistant/FolderReviewFactsBuilder.h"
#include "assistant/IntelligenceFacts.h"
#include "base/ByteFormat.h"

namespace bm {
namespace {

using test::kGiB;
using test::reviewFile;
using test::reviewFolder;

// Pins the local time zone for one test.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // Copied into a string before setenv, which may make the pointer from getenv invalid. No value
    // means TZ was unset and must be unset again.
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library read the changed TZ.
    tzset();
  }
  // Pins may be nested: they end in reverse order, so the inner one restores the outer zone and
  // the outer one the original.
  ~TimeZone() {
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

// Times default to 0, which stands for unknown.
FolderReviewEntry entry(const std::string& id, uint64_t physical, uint64_t logical, int64_t newest = 0,
                        int64_t oldest = 0) {
  FolderReviewEntry e;
  e.id = id;
  e.relativePath = "x/" + id;
  e.physicalBytes = physical;
  e.logicalBytes = logical;
  e.fileCount = 3;
  e.newest = newest;
  e.oldest = oldest;
  return e;
}

TEST(FolderReviewFactsTest, TheFolderIsWrittenInItsHomeForm) {
  struct Case {
    std::string path;
    std::string home;
    std::string shown;
  };
  // The home must match whole path parts: /home/anabel starts with the text /home/ana but lies
  // outside it. A path already in "~" form stays as it is.
  const Case cases[] = {
      {"/home/ana", "/home/ana", "~"},
      {"/home/ana/.cache/JetBrains", "/home/ana", "~/.cache/JetBrains"},
      {"/home/anabel/Projects", "/home/ana", "/home/anabel/Projects"},
      {"~/Videos", "/home/ana", "~/Videos"},
      {"/media/ana/Work/Builds", "/home/ana", "/media/ana/Work/Builds"},
  };
  for (const Case& c : cases) {
    InventoryNode folder = reviewFolder(c.path, {});
    EXPECT_EQ(buildFolderReviewFacts(folder, {}, c.home, Date::fromSeconds(0)).folder, c.shown) << c.path;
  }
}

TEST(FolderReviewFactsTest, EntriesCarryDaysOnlyWhenKnown) {
  TimeZone utc("UTC");
  InventoryNode folder = reviewFolder("/r", {reviewFile("/r/a", kGiB)});
  // 1,700,000,000 is 22:13:20 UTC on 14 November 2023. Both 0 and the negative time count as
  // unknown and give no day, not one around 1970.
  const auto facts = buildFolderReviewFacts(
      folder, {entry("e1", kGiB, kGiB, 1'700'000'000, 1'600'000'000), entry("e2", kGiB, kGiB, 0, -5)}, "/home/x",
      Date::fromSeconds(1'700'000'000));
  ASSERT_EQ(facts.entries.size(), 2u);
  EXPECT_EQ(facts.entries[0].newest, "2023-11-14");
  EXPECT_EQ(facts.entries[0].oldest, "2020-09-13");
  EXPECT_EQ(facts.entries[1].newest, std::nullopt);
  EXPECT_EQ(facts.entries[1].oldest, std::nullopt);
  EXPECT_EQ(facts.today, "2023-11-14");
  EXPECT_EQ(facts.size, "1.0 GB");
  EXPECT_EQ(facts.files, 1u);
  EXPECT_TRUE(facts.complete);

  // At +3 hours the same moment is 01:13:20 on the next day, which shows that days are local.
  TimeZone east("UTC-3");  // three hours east of UTC, in POSIX notation
  EXPECT_EQ(buildFolderReviewFacts(folder, {entry("e1", kGiB, kGiB, 1'700'000'000)}, "/home/x",
                                   Date::fromSeconds(1'700'000'000))
                .entries[0]
                .newest,
            "2023-11-15");
}

TEST(FolderReviewFactsTest, SparseEntriesSayWhatFileManagersShow) {
  struct Case {
    uint64_t logical;
    uint64_t physical;
    std::optional<std::string> shows;
  };
  // The apparent size is shown when the disk bytes are at most a quarter of it: 1 GiB of 4 GiB
  // passes, one byte more doesn't. A file one byte short of 1 GiB is too small to matter, however
  // few bytes it takes.
  const Case cases[] = {
      {4'294'967'296, 1'073'741'824, "4.0 GB"},
      {4'294'967'296, 1'073'741'825, std::nullopt},
      {1'073'741'823, 1, std::nullopt},
      {UINT64_MAX, UINT64_MAX / 4, formatByteCount(UINT64_MAX)},  // no overflow on the way
  };
  for (const Case& c : cases) {
    const auto facts = buildFolderReviewFacts(reviewFolder("/r", {}), {entry("e1", c.physical, c.logical)}, "/h",
                                              Date::fromSeconds(0));
    EXPECT_EQ(facts.entries[0].finderShows, c.shows) << c.logical << "/" << c.physical;
  }
}

TEST(FolderReviewFactsTest, TheJsonIsCompactSortedAndPlain) {
  TimeZone utc("UTC");
  FolderReviewEntry group = entry("e1", kGiB, kGiB, 1'700'000'000);
  group.kind = FolderReviewEntry::Kind::group;
  group.relativePath = "logs/*.log";
  group.examples = {"a.log", "b\u00e4.log"};
  InventoryNode folder = reviewFolder("/home/x/Projects", {});
  folder.isComplete = false;
  const auto facts =
      buildFolderReviewFacts(folder, {group, entry("e2", kGiB, kGiB)}, "/home/x", Date::fromSeconds(1'700'000'000));
  // Keys are sorted, and values that are missing leave out their key: e2 has neither "examples"
  // nor "newest". The umlaut is written as it is, not as an escape.
  EXPECT_EQ(encodeFactsJSON(facts),
            "{\"complete\":false,\"entries\":[{\"examples\":[\"a.log\",\"b\u00e4.log\"],\"files\":3,\"id\":\"e1\","
            "\"kind\":\"group\",\"newest\":\"2023-11-14\",\"path\":\"logs/*.log\",\"size\":\"1.0 GB\"},"
            "{\"files\":3,\"id\":\"e2\",\"kind\":\"file\",\"path\":\"x/e2\",\"size\":\"1.0 GB\"}],\"files\":0,"
            "\"folder\":\"~/Projects\",\"size\":\"0 B\",\"today\":\"2023-11-14\"}");
  const auto empty = buildFolderReviewFacts(folder, {}, "/home/x", Date::fromSeconds(0));
  // An empty entry list is still written, unlike the optional values.
  EXPECT_NE(encodeFactsJSON(empty).find("\"entries\":[]"), std::string::npos);
}

TEST(FolderReviewFactsTest, TheSentFactsAreLaidOutForReading) {
  const std::string compact = R"({"b":1,"a":{"path":"x/y"}})";
  const std::string pretty = prettyPrintedJSON(compact);
  EXPECT_EQ(pretty, "{\n  \"a\": {\n    \"path\": \"x/y\"\n  },\n  \"b\": 1\n}");
  // Text that doesn't parse comes back unchanged instead of raising an error.
  EXPECT_EQ(prettyPrintedJSON("{not json"), "{not json");
}

}  // namespace
}  // namespace bm
