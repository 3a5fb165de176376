/*
 * Round-trips free-space readings and folder snapshots through encodeGrowthHistory and
 * decodeGrowthHistory, then feeds the decoder hand-written JSON. The decoder returns an optional:
 * a refused document comes back as std::nullopt as a whole, with no partial result, so the tests
 * assert the optional before reading through it. Stored readings are plain structs with whole
 * seconds, converted to and from GrowthSample by stored and sample, while snapshots decode
 * straight to FolderSnapshot.
 */
#include <gtest/gtest.h>

#include "GrowthTestSupport.h"
#include "disk/GrowthHistoryFile.h"

namespace bm {
namespace {

using namespace bm::test;
using Source = FolderSnapshot::Source;

// In a raw string the backslashes in \/h\/Dev reach the decoder untouched, as JSON escapes.
const char* const minimal = R"({"version":1,"samples":[{"t":1700000000,"f":5,"a":7,"c":100}],
  "snapshots":[{"date":1700000000.25,"source":"scan","folders":[{"label":"Dev","key":"/h/Dev","path":"\/h\/Dev","bytes":9}]}]})";

TEST(GrowthHistoryFile, RoundTripsReadingsAndSnapshots) {
  const std::vector<GrowthSample> samples = {GrowthSample(Date{1700000000.9}, 5, 7, 100),
                                             GrowthSample(Date{1700000900}, 6, 6, 100)};
  // The label needs JSON escaping for its quotes, newline, tab and backslash. The size is 2^64 -
  // 1, which a double cannot hold exactly, so passing it through floating point would break the
  // comparison below.
  const std::vector<FolderSnapshot> snapshots = {
      {Date{1700000000.25},
       Source::sweep,
       {FolderSnapshot::Folder("Caches \"x\"\n\t\\", "target:caches", "/h/.cache", 18446744073709551615ULL)}},
      {Date{1700000100}, Source::scan, {folder("/h/Ünïcode", 3)}}};
  const auto decoded = decodeGrowthHistory(encodeGrowthHistory(samples, snapshots));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->version, 1);
  ASSERT_EQ(decoded->samples.size(), 2u);
  // A reading keeps whole seconds, the fraction cut off; a snapshot keeps its fraction.
  EXPECT_EQ(decoded->samples[0], (GrowthHistoryStored::Sample{1700000000, 5, 7, 100}));
  EXPECT_EQ(GrowthHistoryStored::sample(decoded->samples[0]).date, Date{1700000000});
  EXPECT_EQ(GrowthHistoryStored::sample(decoded->samples[1]), samples[1]);
  EXPECT_EQ(decoded->snapshots, snapshots);
}

TEST(GrowthHistoryFile, StoredReadingsRaiseAvailableToFree) {
  // The stored free value 50 exceeds the stored available value 20, so available becomes 50 when
  // the reading is rebuilt.
  EXPECT_EQ(GrowthHistoryStored::sample({10, 50, 20, 100}), GrowthSample(Date{10}, 50, 50, 100));
  EXPECT_EQ(GrowthHistoryStored::stored(GrowthSample(Date{-1.5}, 1, 2, 3)).t, -1);  // toward zero
}

TEST(GrowthHistoryFile, ReadsTheMinimalDocumentAndIgnoresUnknownKeys) {
  auto decoded = decodeGrowthHistory(minimal);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->snapshots.size(), 1u);
  EXPECT_EQ(decoded->snapshots[0].folders[0].path, "/h/Dev");  // an escaped slash reads the same
  // A version of 2 is accepted too: the key must be present and hold a number, but the number need
  // not be 1.
  EXPECT_TRUE(decodeGrowthHistory(R"({"version":2,"samples":[],"snapshots":[],"extra":{"x":[1]}})"));
  // Unknown keys inside records, and whole numbers written with an exponent.
  const auto extra = decodeGrowthHistory(
      R"({"extra":[{"t":"x"}],"version":1,"samples":[{"t":1,"f":2,"a":3,"c":4e3,"note":{"deep":[1,{"a":null}]}}],)"
      R"("snapshots":[{"date":5,"source":"sweep","x":true,"folders":[{"label":"L","key":"K","path":"P","bytes":1.0,"y":[]}]}]})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->samples, (std::vector<GrowthHistoryStored::Sample>{{1, 2, 3, 4000}}));
  EXPECT_EQ(extra->snapshots[0].folders[0], FolderSnapshot::Folder("L", "K", "P", 1));
}

TEST(GrowthHistoryFile, AValueNestedBeyondAnyRealOneIsRefused) {
  // Builds a well-formed document whose unknown key holds depth arrays inside one another, so that
  // nesting alone decides the outcome. The decoder must check depth even in values it skips.
  auto nested = [](int depth) {
    return R"({"version":1,"samples":[],"snapshots":[],"extra":)" + std::string(depth, '[') + std::string(depth, ']') +
           "}";
  };
  EXPECT_TRUE(decodeGrowthHistory(nested(200)));
  EXPECT_EQ(decodeGrowthHistory(nested(100000)), std::nullopt);
}

TEST(GrowthHistoryFile, RejectsDocumentsThatDoNotHoldTheFormat) {
  // The texts from "no snapshots" on are mostly complete documents with one thing wrong, so a
  // failure points at one check. "Scan" is refused because source names are case-sensitive.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"not JSON", "{"},
      {"an array", "[]"},
      {"no snapshots", R"({"version":1,"samples":[]})"},
      {"no version", R"({"samples":[],"snapshots":[]})"},
      {"a version as text", R"({"version":"1","samples":[],"snapshots":[]})"},
      {"a negative count", R"({"version":1,"samples":[{"t":1,"f":-5,"a":1,"c":1}],"snapshots":[]})"},
      {"a fractional count", R"({"version":1,"samples":[{"t":1,"f":5.5,"a":1,"c":1}],"snapshots":[]})"},
      {"a fractional second", R"({"version":1,"samples":[{"t":1.5,"f":5,"a":1,"c":1}],"snapshots":[]})"},
      {"a missing capacity", R"({"version":1,"samples":[{"t":1,"f":5,"a":1}],"snapshots":[]})"},
      {"another source", R"({"version":1,"samples":[],"snapshots":[{"date":1,"source":"Scan","folders":[]}]})"},
      {"a date as text", R"({"version":1,"samples":[],"snapshots":[{"date":"1","source":"scan","folders":[]}]})"},
      {"a folder without a key",
       R"({"version":1,"samples":[],"snapshots":[{"date":1,"source":"scan","folders":[{"label":"a","path":"/a","bytes":1}]}]})"},
      {"a sample that is not an object", R"({"version":1,"samples":[5],"snapshots":[]})"},
      {"a count under the list's key", R"({"version":1,"samples":5,"snapshots":[]})"},
      {"a list inside the list", R"({"version":1,"samples":[[1]],"snapshots":[]})"},
      {"an object for a count", R"({"version":1,"samples":[{"t":1,"f":{},"a":1,"c":1}],"snapshots":[]})"},
      {"folders as text", R"({"version":1,"samples":[],"snapshots":[{"date":1,"source":"scan","folders":"x"}]})"},
      {"a list at the top", "[1]"},
      {"trailing text", R"({"version":1,"samples":[],"snapshots":[]} x)"},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(decodeGrowthHistory(text), std::nullopt) << name;
}

TEST(GrowthHistoryFile, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  // The byte 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte sequence that "(" cannot
  // complete. Each bad byte turns into one U+FFFD (EF BF BD), and the "(" after it survives.
  const std::vector<FolderSnapshot> snapshots = {{Date{1},
                                                  Source::scan,
                                                  {FolderSnapshot::Folder("bad\xff"
                                                                          "name",
                                                                          std::nullopt, "/h/\xc3(", 1)}}};
  const auto decoded = decodeGrowthHistory(encodeGrowthHistory({}, snapshots));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->snapshots[0].folders[0].label, "bad\xEF\xBF\xBDname");
  EXPECT_EQ(decoded->snapshots[0].folders[0].path, "/h/\xEF\xBF\xBD(");
}

}  // namespace
}  // namespace bm
