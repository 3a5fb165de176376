/*
 * Checks that leftovers and catalogue locations compare by value, down to one flag and the order
 * of a location's match strategies.
 */
#include <gtest/gtest.h>

#include "apps/LeftoverModel.h"

namespace bm {
namespace {

TEST(LeftoverModelTest, EqualityComparesEveryFieldInOrder) {
  Leftover a{"caches", "Caches", "/h/.cache/x", 10, LeftoverCategory::cache, true};
  Leftover b = a;
  EXPECT_EQ(a, b);
  b.selected = false;
  EXPECT_NE(a, b);

  LeftoverLocation both{
      "logs", "Logs", "~/.local/state/{match}", {MatchStrategy::appId, MatchStrategy::appName}, LeftoverCategory::logs};
  LeftoverLocation swapped = both;
  swapped.matchBy = {MatchStrategy::appName, MatchStrategy::appId};
  EXPECT_NE(both, swapped);
}

}  // namespace
}  // namespace bm
