#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "screens/map/SpaceMapInspectorValues.h"

namespace bm {
namespace {

using mapInspector::neverSuggestSet;
using mapInspector::withNeverSuggest;

TEST(SpaceMapInspectorValues, NeverSuggestListTakesOnlyPathsItCanWriteBack) {
  struct Case {
    const char* what;
    std::string raw;
    std::string path;
    std::optional<std::string> joined;
  };
  const std::vector<Case> cases = {
      {"first entry", "", "/home/u/a", "/home/u/a"},
      {"kept sorted and once", "/home/u/b\n/home/u/a", "/home/u/a", "/home/u/a\n/home/u/b"},
      {"empty lines dropped", "\n/home/u/b\n\n", "/home/u/c", "/home/u/b\n/home/u/c"},
      {"line feed in the path", "/home/u/a", "/home/u/x\n/home/u/evil", std::nullopt},
      {"not UTF-8", "/home/u/a", std::string("/home/u/\xff\xfe", 10), std::nullopt},
      {"empty path", "/home/u/a", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(withNeverSuggest(c.raw, c.path), c.joined) << c.what;
}

TEST(SpaceMapInspectorValues, NeverSuggestListReadsBackWhatItWrote) {
  std::optional<std::string> raw = withNeverSuggest("", "/home/u/with space");
  ASSERT_TRUE(raw);
  raw = withNeverSuggest(*raw, "/home/u/\u00e9t\u00e9");
  ASSERT_TRUE(raw);
  EXPECT_EQ(neverSuggestSet(*raw), (std::set<std::string>{"/home/u/with space", "/home/u/\u00e9t\u00e9"}));
  // A refused path leaves the list as it was.
  EXPECT_FALSE(withNeverSuggest(*raw, "/home/u/a\n/home/u/with space"));
  EXPECT_EQ(neverSuggestSet(*raw).size(), 2u);
}

}  // namespace
}  // namespace bm
