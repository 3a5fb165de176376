/*
 * Pins the JSON form of HomeMeasurement in both directions: exact text and member order when
 * writing, tolerance for order, nulls and unknown members when reading, and no result at all when
 * a required member is missing or a known one has the wrong type.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/HomeMeasurement.h"

namespace bm {
namespace {

TEST(HomeMeasurementTest, WritesMembersInOrderAndLeavesOutAbsentOnes) {
  // The date is written as seconds after 978307200 (Unix time), so this one becomes 100.5.
  HomeMeasurement measurement{52000000000, std::nullopt, Date::fromSeconds(978307200 + 100.5), 180000};
  EXPECT_EQ(encodeHomeMeasurement(measurement),
            R"({"homeFootprintBytes":52000000000,"measuredAt":100.5,"scannedCount":180000})");
  measurement.applicationsBytes = 7;
  measurement.scannedCount.reset();
  EXPECT_EQ(encodeHomeMeasurement(measurement),
            R"({"homeFootprintBytes":52000000000,"applicationsBytes":7,"measuredAt":100.5})");
}

TEST(HomeMeasurementTest, RoundTrips) {
  // A quarter second is exact in binary, so shifting the date's origin there and back loses
  // nothing and plain equality holds.
  HomeMeasurement measurement{1, 2, Date::fromSeconds(1700000000.25), 3};
  EXPECT_EQ(decodeHomeMeasurement(encodeHomeMeasurement(measurement)), measurement);
}

TEST(HomeMeasurementTest, ReadsOptionalMembersAsAbsentOrNullInAnyOrder) {
  auto read = decodeHomeMeasurement(R"({"measuredAt":0,"applicationsBytes":null,"homeFootprintBytes":9,"x":1})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->homeFootprintBytes, 9u);
  EXPECT_FALSE(read->applicationsBytes);
  EXPECT_FALSE(read->scannedCount);
  EXPECT_DOUBLE_EQ(read->measuredAt.secondsSince1970, 978307200);
}

// The byte count and date are required, and the count can't be negative. An optional member may be
// absent, but a mistyped one rejects the whole measurement.
TEST(HomeMeasurementTest, MissingOrMistypedMembersGiveNoMeasurement) {
  for (const char* text :
       {R"({"homeFootprintBytes":9})", R"({"measuredAt":1})", R"({"homeFootprintBytes":"9","measuredAt":1})",
        R"({"homeFootprintBytes":-1,"measuredAt":1})", R"({"homeFootprintBytes":9,"measuredAt":1,"scannedCount":"x"})",
        R"({"homeFootprintBytes":9,"measuredAt":1,"applicationsBytes":true})", "[]", "garbage"})
    EXPECT_FALSE(decodeHomeMeasurement(text)) << text;
}

}  // namespace
}  // namespace bm
