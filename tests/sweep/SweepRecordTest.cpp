#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "sweep/SweepRecord.h"

namespace bm {
namespace {

using Kind = SweepTile::Kind;

SweepRecord sample() {
  SweepRecord record;
  record.date = Date::fromSeconds(978307200 + 1000.5);
  record.duration = 12.25;
  record.itemsSeen = 4321;
  record.tiles = {{"developer", "Build products & tool caches", 300, true},
                  {"appCaches", "App caches that rebuild themselves", 200, true},
                  {"redownloads", "Downloads apps fetch again", 100, false}};
  return record;
}

TEST(SweepRecordTest, EncodesDatesFromTheReferenceDateAndReadsItBack) {
  const SweepRecord record = sample();
  const std::optional<std::string> json = encodeSweepRecord(record);
  ASSERT_TRUE(json);
  const auto object = nlohmann::json::parse(*json);
  EXPECT_EQ(object["date"], 1000.5);
  EXPECT_EQ(object["duration"], 12.25);
  EXPECT_EQ(object["itemsSeen"], 4321);
  EXPECT_EQ(object["tiles"][1]["kind"], "appCaches");
  EXPECT_EQ(object["tiles"][2]["comesBack"], false);
  EXPECT_EQ(json->find('\n'), std::string::npos);  // compact
  EXPECT_EQ(decodeSweepRecord(*json), record);

  SweepRecord noDuration = record;
  noDuration.duration.reset();
  EXPECT_FALSE(nlohmann::json::parse(*encodeSweepRecord(noDuration)).contains("duration"));
  EXPECT_EQ(decodeSweepRecord(*encodeSweepRecord(noDuration)), noDuration);

  noDuration.duration = std::numeric_limits<double>::infinity();
  EXPECT_EQ(encodeSweepRecord(noDuration), std::nullopt);
}

// The reclaim that lowered the record travels with it, so that a Put Back
// of all it moved can stand the record up again after a restart.
TEST(SweepRecordTest, KeepsTheReclaimThatLoweredIt) {
  SweepRecord record = sample();
  record.reclaimEntry = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";
  record.tilesBeforeReclaim = record.tiles;
  record.deductMoved(10'000, Kind::developer);
  ASSERT_EQ(record.tiles.size(), 2u);
  EXPECT_EQ(decodeSweepRecord(*encodeSweepRecord(record)), record);
  EXPECT_EQ(record.beforeReclaim().tiles, sample().tiles);
  EXPECT_EQ(record.beforeReclaim().comingBackBytes(), 500u);
  EXPECT_FALSE(record.beforeReclaim().reclaimEntry);
  // A record of an older version, without it, reads as before.
  EXPECT_FALSE(decodeSweepRecord(*encodeSweepRecord(sample()))->reclaimEntry);
  for (const char* broken : {R"({"date":0,"itemsSeen":0,"tiles":[],"reclaim":[]})",
                             R"({"date":0,"itemsSeen":0,"tiles":[],"reclaim":{"tiles":[]}})",
                             R"({"date":0,"itemsSeen":0,"tiles":[],"reclaim":{"entry":"e","tiles":[{}]}})"})
    EXPECT_EQ(decodeSweepRecord(broken), std::nullopt) << broken;
}

TEST(SweepRecordTest, ReadsAllOrNothing) {
  EXPECT_EQ(decodeSweepRecord(R"({"date":0,"itemsSeen":0,"tiles":[]})")->date.secondsSince1970, 978307200);
  const auto loaded = decodeSweepRecord(
      R"({"date":1,"duration":null,"itemsSeen":2,"tiles":[{"kind":"nonsense","title":"t","bytes":5,"comesBack":true,"extra":1}],"x":[]})");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->duration, std::nullopt);
  EXPECT_EQ(loaded->tiles.front().kind, "nonsense");  // kinds are not checked

  const std::vector<std::string> refused = {
      "not json",
      "[]",
      R"({"itemsSeen":0,"tiles":[]})",
      R"({"date":"0","itemsSeen":0,"tiles":[]})",
      R"({"date":0,"tiles":[]})",
      R"({"date":0,"itemsSeen":-1,"tiles":[]})",
      R"({"date":0,"itemsSeen":0})",
      R"({"date":0,"itemsSeen":0,"tiles":{}})",
      R"({"date":0,"duration":"1","itemsSeen":0,"tiles":[]})",
      R"({"date":0,"itemsSeen":0,"tiles":[{"title":"t","bytes":1,"comesBack":true}]})",
      R"({"date":0,"itemsSeen":0,"tiles":[{"kind":"developer","bytes":1,"comesBack":true}]})",
      R"({"date":0,"itemsSeen":0,"tiles":[{"kind":"developer","title":"t","comesBack":true}]})",
      R"({"date":0,"itemsSeen":0,"tiles":[{"kind":"developer","title":"t","bytes":-4,"comesBack":true}]})",
      R"({"date":0,"itemsSeen":0,"tiles":[{"kind":"developer","title":"t","bytes":1.5,"comesBack":true}]})",
      R"({"date":0,"itemsSeen":0,"tiles":[{"kind":"developer","title":"t","bytes":1,"comesBack":1}]})",
      R"({"date":0,"itemsSeen":0,"tiles":[{"kind":"developer","title":"t","bytes":1}]})",
  };
  for (const std::string& text : refused) EXPECT_EQ(decodeSweepRecord(text), std::nullopt) << text;
}

TEST(SweepRecordTest, DeductsMovedBytesAndCountsWhatComesBack) {
  SweepRecord record = sample();
  EXPECT_EQ(record.comingBackBytes(), 500u);
  record.deductMoved(120, Kind::developer);
  EXPECT_EQ(record.tiles[0].bytes, 180u);
  record.deductMoved(10'000, Kind::developer);  // never below 0: the tile goes
  ASSERT_EQ(record.tiles.size(), 2u);
  EXPECT_EQ(record.tiles[0].kind, "appCaches");
  record.deductMoved(50, Kind::installers);  // no such tile: unchanged
  EXPECT_EQ(record.tiles.size(), 2u);
  EXPECT_EQ(record.comingBackBytes(), 200u);

  SweepRecord later;
  later.tiles = {{"redownloads", "r", 7, false}, {"leftovers", "l", 9, false}};
  EXPECT_EQ(later.comingBackBytes(), 0u);
}

}  // namespace
}  // namespace bm
