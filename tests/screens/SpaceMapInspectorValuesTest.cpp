#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "screens/map/SpaceMapInspectorValues.h"

namespace bm {
namespace {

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
