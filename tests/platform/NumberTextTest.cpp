#include <gtest/gtest.h>

#include <limits>

#include "platform/DateText.h"
#include "platform/NumberText.h"
#include "support/Locale.h"

namespace bm {
namespace {

TEST(NumberText, GroupedUsesCommasWhateverTheLocale) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(numberText::grouped(count), text) << count;
}

TEST(NumberText, CompactFollowsTheLocale) {
  test::setLocale("en_US", "UTC");
  EXPECT_EQ(numberText::compact(12400), "12K");
  EXPECT_EQ(numberText::compact(950), "950");
  EXPECT_EQ(numberText::compact(1'200'000), "1.2M");
}

}  // namespace
}  // namespace bm
