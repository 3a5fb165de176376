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

// What a path does not free is named for what keeps it: reflinked copies,
// other hard links, or both; less than 1 MiB is not worth a word.
TEST(SpaceMapInspectorValues, FreesLineSaysWhatKeepsTheRest) {
  constexpr uint64_t MiB = 1 << 20;
  struct Case {
    uint64_t physical, freeable, linked;
    const char* line;
  };
  const std::vector<Case> cases = {
      {8 * MiB, 8 * MiB, 0, "Frees 8.0 MB once the Trash is emptied"},
      {8 * MiB, 2 * MiB, 0, "Frees 2.0 MB once the Trash is emptied \u00B7 6.0 MB is shared with reflinked copies"},
      {8 * MiB, 0, 8 * MiB, "Frees 0 B once the Trash is emptied \u00B7 8.0 MB stays with its other hard links"},
      {8 * MiB, 0, 2 * MiB,
       "Frees 0 B once the Trash is emptied \u00B7 6.0 MB is shared with reflinked copies \u00B7 2.0 MB stays with its "
       "other hard links"},
      {8 * MiB, 8 * MiB - MiB / 2, MiB / 2, "Frees 7.5 MB once the Trash is emptied"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mapInspector::freesLineText(mapInspector::measuredFreesLine(SpaceFreesState{
                                              SpaceFreesState::Kind::measured, c.physical, c.freeable, c.linked}))
                  .toStdString(),
              c.line);
}

}  // namespace
}  // namespace bm
