/*
 * Checks that counts are grouped with commas up to 9,999 and shortened to K from 10,000.
 */
#include <gtest/gtest.h>

#include "vault/FormatCompactCount.h"

namespace bm {
namespace {

TEST(FormatCompactCountTest, GroupedThenCompact) {
  EXPECT_EQ(formatCompactCount(9999), "9,999");
  EXPECT_EQ(formatCompactCount(10000), "10K");
  EXPECT_EQ(formatCompactCount(12000), "12K");
  EXPECT_EQ(formatCompactCount(7), "7");
}

}  // namespace
}  // namespace bm
