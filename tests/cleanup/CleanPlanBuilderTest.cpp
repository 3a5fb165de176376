#include <gtest/gtest.h>

#include "cleanup/CleanPlanBuilder.h"

namespace bm {
namespace {

CleanPath item(std::string url, std::string target = "t") {
  return CleanPath::measured(url, 1, 0, 0, target);
}

TEST(CleanPlanBuilderTest, PruneKeepsTheShallowestAndTheFirstPlannedOfEqualPaths) {
  const std::vector<CleanPath> pruned = orderAndPrune({item("/h/c/b/x"), item("/h/C/b"), item("/h/c/b", "second"),
                                                       item("/h/c/a"), item("/h/c/bb"), item("/h/c/a", "again")});
  std::vector<std::string> urls;
  for (const CleanPath& p : pruned) urls.push_back(p.url);
  // "/h/C/b" sorts before "/h/c/b" and is kept; the other spelling is inside it.
  EXPECT_EQ(urls, (std::vector<std::string>{"/h/C/b", "/h/c/a", "/h/c/bb"}));
  EXPECT_EQ(pruned[1].targetID, "t");
}

TEST(CleanPlanBuilderTest, PlanTotalsSaturate) {
  CleanPlan plan = CleanPlan::summed(
      {CleanPath::measured("/a", UINT64_MAX, 0, 0, std::nullopt), CleanPath::measured("/b", 5, 0, 0, std::nullopt)},
      {});
  EXPECT_EQ(plan.plannedFreeableBytes, UINT64_MAX);
  EXPECT_EQ(plan.physicalTotal(), UINT64_MAX);
}

}  // namespace
}  // namespace bm
