#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "model/ScanModelHarness.h"
#include "model/SpaceMapModel.h"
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

// A folder the scan could not count whole says why: its time limit, or
// folders it could not read although it ran to its end.
TEST(SpaceMapInspectorValues, ContainsSaysWhyTheCountIsShort) {
  struct Case {
    SpaceMapGraph::Kind kind;
    uint64_t files;
    bool complete, stoppedEarly;
    std::optional<std::string> value, secondary;
  };
  using Kind = SpaceMapGraph::Kind;
  const std::vector<Case> cases = {
      {Kind::folder, 1, true, false, "1 file", std::nullopt},
      {Kind::folder, 1234, true, false, "1,234 files", std::nullopt},
      {Kind::folder, 1234, false, true, "at least 1,234 files", "the scan stopped early"},
      {Kind::folder, 1933, false, false, "at least 1,933 files", "some folders unreadable"},
      {Kind::folder, 0, false, false, std::nullopt, std::nullopt},
      {Kind::file, 3, true, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SpaceMapGraph::Node node;
    node.kind = c.kind;
    node.fileCount = c.files;
    node.isComplete = c.complete;
    node.stoppedEarly = c.stoppedEarly;
    const std::optional<mapInspector::Fact> fact = mapInspector::containsFact(node);
    ASSERT_EQ(fact.has_value(), c.value.has_value()) << c.files;
    if (!fact) continue;
    EXPECT_EQ(fact->label.toStdString(), "Contains");
    EXPECT_EQ(fact->value.toStdString(), *c.value);
    EXPECT_EQ(fact->secondary ? std::optional<std::string>(fact->secondary->toStdString()) : std::nullopt, c.secondary);
  }
}

// The volume ring's pieces outside the home folder promise nothing Brindlemoor
// cannot do there: the apps outside the home are the system's packages,
// snaps and Flatpaks, which the Apps page lists with who removes them but
// never uninstalls itself.
TEST(SpaceMapInspectorValues, ThePiecesOutsideTheHomeSayWhoRemovesThem) {
  test::ScanModelHarness h;
  SpaceMapModel::Environment env;
  env.paths = test::fixtureHomePaths();
  env.home = h.home;
  env.runInBackground = [](std::function<void()>) {};
  env.now = [] { return 0.0; };
  SpaceMapModel map(env);
  constexpr uint64_t GB = 1'000'000'000;
  SpaceTree home;
  home.root.name = "home";
  home.root.path = h.home;
  home.root.bytes = 10 * GB;
  const std::optional<SpaceMapGraph> graph =
      SpaceMapGraph::buildVolumeRing(&home, SpaceMapGraph::Volume{"Fixture", 64 * GB, 40 * GB, 4 * GB, 0});
  ASSERT_TRUE(graph);
  using Kind = SpaceMapGraph::Kind;
  const std::map<Kind, std::string> sentences = {
      {Kind::apps,
       "Apps installed on this computer outside your home folder, as Apps measured them. Apps shows what each keeps "
       "and who can remove it."},
      {Kind::system,
       "Linux itself, other accounts on this computer, and anything Brindlemoor can't read. Nothing here is offered "
       "for removal."},
  };
  std::set<Kind> seen;
  for (size_t index = 0; index < graph->nodes.size(); ++index) {
    const auto sentence = sentences.find(graph->nodes[index].kind);
    if (sentence == sentences.end()) continue;
    seen.insert(sentence->first);
    const mapInspector::Context context(map, *h.model, *graph, static_cast<int64_t>(index), 0);
    const std::optional<QString> said = mapInspector::nodeExplanation(context);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->toStdString(), sentence->second);
  }
  EXPECT_EQ(seen.size(), sentences.size());
}

}  // namespace
}  // namespace bm
