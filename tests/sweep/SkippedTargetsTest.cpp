#include <gtest/gtest.h>

#include "platform/PreferenceStore.h"
#include "support/TempTree.h"
#include "sweep/SkippedTargets.h"

namespace bm {
namespace {

using Ids = std::set<std::string>;

TEST(SkippedTargetsTest, ParsesCommaSeparatedIdentifiersExactly) {
  EXPECT_EQ(parseTargetList(""), Ids{});
  EXPECT_EQ(parseTargetList(",,,"), Ids{});
  EXPECT_EQ(parseTargetList(",a,,b,"), (Ids{"a", "b"}));
  EXPECT_EQ(parseTargetList("a,a"), Ids{"a"});
  EXPECT_EQ(parseTargetList(" a,B"), (Ids{" a", "B"}));
}

TEST(SkippedTargetsTest, SavesSortedAndKeepsTheKeyForTheEmptySet) {
  test::TempTree tree;
  PreferenceStore store(tree.path("preferences.json"));
  EXPECT_EQ(loadSkippedTargets(store), Ids{});

  saveSkippedTargets({"zed_cache", "browser_caches"}, store);
  EXPECT_EQ(store.stringValue(kSkippedTargetsKey), "browser_caches,zed_cache");
  EXPECT_EQ(loadSkippedTargets(store), (Ids{"browser_caches", "zed_cache"}));

  saveSkippedTargets({}, store);
  EXPECT_TRUE(store.contains(kSkippedTargetsKey));
  EXPECT_EQ(store.stringValue(kSkippedTargetsKey), "");

  store.setInt(kSkippedTargetsKey, 3);  // not text: the empty list
  EXPECT_EQ(loadSkippedTargets(store), Ids{});
}

}  // namespace
}  // namespace bm
