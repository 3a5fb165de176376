#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "cleanup/Catalog.h"
#include "model/FixtureHome.h"
#include "model/ScanModelHarness.h"
#include "model/SpaceMapModel.h"
#include "scan/Verdicts.h"
#include "support/FixturePaths.h"
#include "support/HeldSharedExtents.h"
#include "support/SignalCounter.h"
#include "vault/Refusal.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

using test::MiB;
using test::ScanModelHarness;
using test::SignalCounter;
using test::waitUntil;
using Grouping = SpaceMapGrouping;
using Kind = SpaceMapGraph::Kind;

// A growth source with a fixed answer.
class FixedGrowth final : public SpaceGrowthProviding {
 public:
  bool week = false;
  std::map<std::string, int64_t> byPath;
  bool hasWeekOfHistory() const override { return week; }
  std::optional<int64_t> growth(const std::string& path) const override {
    auto found = byPath.find(path);
    return found == byPath.end() ? std::nullopt : std::optional(found->second);
  }
};

// An assistant that records its requests and answers when told.
class RecordingAssistant final : public SpaceMapAssistant {
 public:
  std::vector<ExplainRequest> requests;
  std::vector<std::function<void(ExplainOutcome)>> pending;
  std::optional<std::string> assistantName() const override { return std::string("Codex"); }
  void explain(const ExplainRequest& request, std::stop_token, std::function<void(ExplainOutcome)> done) override {
    requests.push_back(request);
    pending.push_back(std::move(done));
  }
};

// One space map model over a scan model of the fixture home. Work meant for
// other threads waits in a queue until the test runs it; the vault's frees
// planning answers from a table (refused paths, else 3 MiB with 1 MiB
// shared).
struct MapHarness {
  ScanModelHarness h;
  std::deque<std::function<void()>> background;
  std::set<std::string> refused;
  std::vector<std::string> planned;
  std::vector<VaultMeterRef> meters;
  uint64_t freeable = 2 * MiB;  // what each planned path frees
  std::unique_ptr<SpaceMapModel> map;

  MapHarness() {
    SpaceMapModel::Environment env;
    env.paths = test::fixtureHomePaths();
    env.home = h.home;
    env.runInBackground = [this](std::function<void()> work) { background.push_back(std::move(work)); };
    env.planOne = [this](const std::string& path, const VaultMeterRef& meter) {
      planned.push_back(path);
      meters.push_back(meter);
      VaultPlanItem item;
      item.requestedPath = item.resolvedPath = path;
      item.physicalBytes = 3 * MiB;
      item.freeableBytes = freeable;
      if (refused.contains(path)) item.denied = Refusal(ProtectionReason::personalPlace);
      return VaultPlan{{item}, "nonce"};
    };
    env.catalogTargets = [](DistributionMode distribution) { return catalogTargets(distribution); };
    env.volumeName = [] { return std::string("Fixture"); };
    env.now = [] { return Date::now().secondsSince1970; };
    map = std::make_unique<SpaceMapModel>(env);
    map->follow(*h.model);
  }

  // Runs the queued background work (and what it posts back) to its end.
  void runBackground() {
    QCoreApplication::processEvents();
    while (!background.empty()) {
      std::function<void()> work = std::move(background.front());
      background.pop_front();
      work();
      QCoreApplication::processEvents();
    }
  }

  void scan() {
    ASSERT_TRUE(h.scan());
    map->rebuildIfNeeded(*h.model, DistributionMode::direct);
  }
  std::string path(const std::string& relative) const { return h.path(relative); }
  int64_t indexOf(const std::string& relative) const {
    std::optional<int64_t> index = map->nodeIndex("p:" + path(relative));
    return index.value_or(-1);
  }
  const SpaceMapGraph::Node& node(int64_t index) const { return map->graph()->nodes.at(static_cast<size_t>(index)); }
};

// A home of three folders big enough to be drawn.
void fillHome(ScanModelHarness& h) {
  h.file("Projects/app/build/out.bin", 3 * MiB);
  h.file("Projects/app/src/main.bin", 2 * MiB);
  h.file("Music/album/track.bin", 2 * MiB);
  h.file("big.bin", 2 * MiB);
}

TEST(SpaceMapModel, WithoutAReportOrATreeThereIsNoGraph) {
  MapHarness t;
  t.h.storage->set(StorageReport{});
  SpaceMapModel& m = *t.map;
  m.rebuildIfNeeded(*t.h.model, DistributionMode::direct);
  EXPECT_FALSE(m.graph());
  EXPECT_EQ(m.rootIndex(), 0);
  EXPECT_EQ(m.centerIndex(), 0);
  EXPECT_FALSE(m.node(0));
  m.zoom(0);
  m.select(0);
  m.activate(0);
  EXPECT_FALSE(m.rootKey());
  EXPECT_FALSE(m.selectedKey());
}

TEST(SpaceMapModel, RebuildsOnlyWhenItsInputsChange) {
  MapHarness t;
  SpaceMapModel& m = *t.map;
  SignalCounter graphs(&m, &SpaceMapModel::graphChanged);
  t.h.model->refreshStorage(true);
  ASSERT_TRUE(waitUntil([&] { return t.h.model->storage().has_value(); }));
  m.rebuildIfNeeded(*t.h.model, DistributionMode::direct);
  m.rebuildIfNeeded(*t.h.model, DistributionMode::direct);
  EXPECT_EQ(graphs.count(), 1);
  // Before the first scan: the volume ring alone, with Used in place of the home folder.
  ASSERT_TRUE(m.graph());
  EXPECT_EQ(m.graph()->nodes[0].kind, Kind::volume);
  EXPECT_EQ(m.graph()->nodes[0].name, "Fixture");
  const SpaceMapModel::GraphRef before = m.graph();

  fillHome(t.h);
  t.scan();
  EXPECT_EQ(graphs.count(), 2);
  EXPECT_NE(m.graph(), before);
  EXPECT_EQ(m.builtKey(), m.currentBuildKey(*t.h.model));
  EXPECT_TRUE(m.builtKey()->hasTree);

  // Another available figure rebuilds with the same tree.
  StorageReport report = t.h.storage->current();
  report.available -= 1000;
  t.h.storage->set(report);
  t.h.model->refreshFullStorage(true);
  ASSERT_TRUE(waitUntil([&] { return t.h.model->storage() == report; }));
  m.rebuildIfNeeded(*t.h.model, DistributionMode::direct);
  EXPECT_EQ(graphs.count(), 3);
}

TEST(SpaceMapModel, ZoomSelectionAndTheDefaultRoot) {
  MapHarness t;
  fillHome(t.h);
  t.scan();
  SpaceMapModel& m = *t.map;
  ASSERT_TRUE(m.graph());
  // The map opens on the home folder, which fills the circle; the volume is
  // one step out.
  const int64_t home = m.nodeIndex("p:" + t.h.home).value_or(-1);
  ASSERT_GE(home, 0);
  EXPECT_EQ(m.rootIndex(), home);
  EXPECT_EQ(m.centerIndex(), home);

  const int64_t projects = t.indexOf("Projects");
  const int64_t app = t.indexOf("Projects/app");
  const int64_t file = t.indexOf("big.bin");
  ASSERT_GE(projects, 0);
  ASSERT_GE(app, 0);
  ASSERT_GE(file, 0);
  EXPECT_TRUE(m.canZoomIn(projects));
  EXPECT_FALSE(m.canZoomIn(home));  // the root already
  EXPECT_FALSE(m.canZoomIn(file));
  EXPECT_FALSE(m.canZoomIn(-1));
  EXPECT_FALSE(m.canZoomIn(99999));

  // A first click selects, a second zooms; the selection stays.
  m.activate(projects);
  EXPECT_EQ(m.selectedKey(), "p:" + t.path("Projects"));
  EXPECT_EQ(m.rootIndex(), home);
  m.activate(projects);
  EXPECT_EQ(m.rootIndex(), projects);
  EXPECT_EQ(m.centerIndex(), projects);
  EXPECT_EQ(m.selectedKey(), "p:" + t.path("Projects"));
  // The selected root is selected again, not zoomed.
  m.activate(projects);
  EXPECT_EQ(m.rootIndex(), projects);

  // A leaf: selected twice, never zoomed.
  m.zoom(file);
  EXPECT_EQ(m.rootIndex(), projects);
  m.activate(file);
  m.activate(file);
  EXPECT_EQ(m.rootIndex(), projects);
  EXPECT_EQ(m.selectedKey(), "p:" + t.path("big.bin"));

  m.zoomOut();
  EXPECT_EQ(m.rootIndex(), home);
  EXPECT_EQ(m.centerIndex(), home);
  m.zoomOut();
  EXPECT_EQ(m.rootIndex(), 0);
  EXPECT_EQ(m.centerIndex(), 0);
  EXPECT_EQ(m.rootKey(), "v:root");
  m.zoomOut();
  EXPECT_EQ(m.rootIndex(), 0);
  // Indices outside the graph change nothing.
  m.select(-4);
  m.select(123456);
  m.zoom(123456);
  m.activate(-1);
  EXPECT_EQ(m.selectedKey(), "p:" + t.path("big.bin"));
  EXPECT_EQ(m.rootIndex(), 0);
  m.select(std::nullopt);
  EXPECT_FALSE(m.selectedKey());
  (void)app;
}

TEST(SpaceMapModel, ARebuildDropsKeysThatNoLongerExist) {
  MapHarness t;
  fillHome(t.h);
  t.scan();
  SpaceMapModel& m = *t.map;
  m.zoom(t.indexOf("Projects/app"));
  m.select(t.indexOf("Projects/app/build"));
  const SpaceMapModel::GraphRef old = m.graph();
  const int64_t oldIndex = t.indexOf("Projects/app/build");
  ASSERT_GE(oldIndex, 0);

  std::filesystem::remove_all(t.path("Projects"));
  t.scan();
  ASSERT_NE(m.graph(), old);
  EXPECT_FALSE(m.rootKey());
  EXPECT_FALSE(m.selectedKey());
  EXPECT_EQ(t.indexOf("Projects/app/build"), -1);
  // A view that still holds the old snapshot reads it safely, index and all.
  EXPECT_EQ(old->nodes.at(static_cast<size_t>(oldIndex)).path, t.path("Projects/app/build"));
  // The old index means nothing in the new graph.
  EXPECT_TRUE(!m.node(oldIndex) || m.node(oldIndex)->key != "p:" + t.path("Projects/app/build"));
}

TEST(SpaceMapModel, OwnerGroupingAttributesOffTheMainThreadOnce) {
  MapHarness t;
  fillHome(t.h);
  t.h.file(".var/app/org.mozilla.firefox/.mozilla/firefox/p/places.sqlite", 2 * MiB);
  t.scan();
  SpaceMapModel& m = *t.map;
  const SpaceMapModel::GraphRef folders = m.graph();
  m.select(t.indexOf("Music"));

  m.applyGrouping(Grouping::owners, *t.h.model, DistributionMode::direct);
  EXPECT_EQ(m.grouping(), Grouping::owners);
  EXPECT_TRUE(m.isAttributing());
  EXPECT_EQ(m.graph(), folders);  // shown until the pass ends
  ASSERT_EQ(t.background.size(), 1u);

  // Folders and back while the pass runs: the same pass is kept.
  m.applyGrouping(Grouping::folders, *t.h.model, DistributionMode::direct);
  EXPECT_FALSE(m.isAttributing());
  m.applyGrouping(Grouping::owners, *t.h.model, DistributionMode::direct);
  EXPECT_TRUE(m.isAttributing());
  EXPECT_EQ(t.background.size(), 1u);

  t.runBackground();
  EXPECT_FALSE(m.isAttributing());
  ASSERT_TRUE(m.graph());
  EXPECT_NE(m.graph(), folders);
  bool hasFirefox = false;
  for (const auto& node : m.graph()->nodes)
    hasFirefox = hasFirefox || (node.kind == Kind::owner && node.name == "Firefox");
  EXPECT_TRUE(hasFirefox);
  EXPECT_EQ(m.owner(t.indexOf(".var/app/org.mozilla.firefox"))->name, "Firefox");
  // The selection survives where its key exists in the owner graph.
  if (m.nodeIndex("p:" + t.path("Music"))) {
    EXPECT_EQ(m.selectedKey(), "p:" + t.path("Music"));
  }
  const SpaceMapModel::GraphRef owners = m.graph();

  // Back to owners for the same tree: the cached graph, no new pass.
  m.applyGrouping(Grouping::folders, *t.h.model, DistributionMode::direct);
  m.applyGrouping(Grouping::owners, *t.h.model, DistributionMode::direct);
  EXPECT_TRUE(t.background.empty());
  EXPECT_EQ(m.graph(), owners);
  EXPECT_FALSE(m.isAttributing());
}

TEST(SpaceMapModel, AnOwnerPassOfAnOlderTreeIsStoppedAndDropped) {
  MapHarness t;
  fillHome(t.h);
  t.scan();
  SpaceMapModel& m = *t.map;
  m.applyGrouping(Grouping::owners, *t.h.model, DistributionMode::direct);
  ASSERT_EQ(t.background.size(), 1u);
  std::function<void()> stale = std::move(t.background.front());
  t.background.clear();

  t.h.file("Videos/clip.bin", 2 * MiB);
  t.scan();  // a new tree: a new pass, the old one stopped
  ASSERT_EQ(t.background.size(), 1u);
  stale();
  QCoreApplication::processEvents();
  EXPECT_TRUE(m.isAttributing());
  t.runBackground();
  EXPECT_FALSE(m.isAttributing());
  EXPECT_TRUE(m.nodeIndex("p:" + t.path("Videos")) || m.graph()->nodes.size() > 1);
}

TEST(SpaceMapModel, AnOwnerPassThatEndsAfterTheGroupingChangedIsNotShown) {
  MapHarness t;
  fillHome(t.h);
  t.scan();
  SpaceMapModel& m = *t.map;
  const SpaceMapModel::GraphRef folders = m.graph();
  m.applyGrouping(Grouping::owners, *t.h.model, DistributionMode::direct);
  m.applyGrouping(Grouping::folders, *t.h.model, DistributionMode::direct);
  const SpaceMapModel::GraphRef shown = m.graph();
  SignalCounter graphs(&m, &SpaceMapModel::graphChanged);
  t.runBackground();
  EXPECT_EQ(graphs.count(), 0);
  EXPECT_EQ(m.graph(), shown);
  EXPECT_FALSE(m.isAttributing());
  (void)folders;
}

TEST(SpaceMapModel, GrowthNeedsAWeekOfHistory) {
  MapHarness t;
  fillHome(t.h);
  t.scan();
  SpaceMapModel& m = *t.map;
  m.zoom(t.indexOf("Projects"));
  const SpaceMapModel::GraphRef graph = m.graph();
  m.applyGrouping(Grouping::growth, *t.h.model, DistributionMode::direct);
  EXPECT_EQ(m.grouping(), Grouping::folders);
  EXPECT_EQ(m.graph(), graph);
  EXPECT_EQ(m.rootIndex(), t.indexOf("Projects"));

  FixedGrowth growth;
  growth.byPath[t.path("Music")] = -5;
  m.setGrowthSource(&growth);
  m.applyGrouping(Grouping::growth, *t.h.model, DistributionMode::direct);
  EXPECT_EQ(m.grouping(), Grouping::folders);
  EXPECT_FALSE(m.growth(t.indexOf("Music")));

  growth.week = true;
  m.applyGrouping(Grouping::growth, *t.h.model, DistributionMode::direct);
  EXPECT_EQ(m.grouping(), Grouping::growth);
  EXPECT_FALSE(m.rootKey());
  EXPECT_EQ(m.growth(t.indexOf("Music")), -5);
  EXPECT_FALSE(m.growth(t.indexOf("Projects")));
  EXPECT_FALSE(m.growth(0));  // the volume
  m.setGrowthSource(nullptr);
}

TEST(SpaceMapModel, VerdictsAndWhatMayBeOffered) {
  MapHarness t;
  fillHome(t.h);
  t.h.file(".cache/pip/wheels.bin", 2 * MiB);
  t.scan();
  SpaceMapModel& m = *t.map;
  const int64_t cache = t.indexOf(".cache/pip");
  ASSERT_GE(cache, 0);
  const std::optional<Finding> entry = m.catalogEntry(cache);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->url, t.path(".cache/pip"));
  EXPECT_TRUE(entry->isDir);
  EXPECT_EQ(entry->verdict, CatalogVerdict::catalogued);
  ASSERT_TRUE(entry->risk);
  EXPECT_EQ(m.pathVerdict(cache, *t.h.model),
            *entry->risk == RiskLevel::safe ? BMVerdict::rebuilds : BMVerdict::redownload);
  EXPECT_TRUE(m.isReclaimable(cache, *t.h.model));

  const int64_t app = t.indexOf("Projects/app");
  EXPECT_EQ(m.catalogEntry(app)->verdict, CatalogVerdict::uncatalogued);
  EXPECT_EQ(m.pathVerdict(app, *t.h.model), BMVerdict::yours);
  EXPECT_TRUE(m.isReclaimable(app, *t.h.model));
  // Personal folders are protected and not offered.
  const int64_t music = t.indexOf("Music");
  EXPECT_EQ(m.pathVerdict(music, *t.h.model), BMVerdict::protectedItem);
  EXPECT_FALSE(m.isReclaimable(music, *t.h.model));
  // The volume, its ring and the home folder itself are never offered.
  EXPECT_FALSE(m.catalogEntry(0));
  EXPECT_FALSE(m.pathVerdict(0, *t.h.model));
  EXPECT_FALSE(m.isReclaimable(0, *t.h.model));
  const int64_t home = m.nodeIndex("p:" + t.h.home).value_or(-1);
  EXPECT_FALSE(m.isReclaimable(home, *t.h.model));
  EXPECT_FALSE(m.isReclaimable(99999, *t.h.model));
}

TEST(SpaceMapModel, HomeFolderPaths) {
  MapHarness t;
  const std::string home = t.h.home;
  struct Case {
    std::string path;
    bool expected;
  };
  const std::vector<Case> cases = {
      {home, true},
      {home + "/.local", true},
      {home + "/.local/share", true},
      {home + "/.local/share/Trash", true},
      {home + "/.config/", false},
      {home + "/.local/share/applications", false},
      {home + "/Projects", false},
      {"/", false},
      // A Linux home's own: the XDG base folders, Flatpak's and snap's.
      {home + "/.config", true},
      {home + "/.cache", true},
      {home + "/.local/state", true},
      {home + "/.local/bin", false},
      {home + "/.var", true},
      {home + "/.var/app", true},
      {home + "/snap", true},
      {home + "/.cache/foo", false},
      {home + "/.Cache", false},
      {home + "/.var/app/org.example.Notes", false},
      {home + "/snap/firefox", false},
      {home + "/Applications", false},
      {home + "/.ollama", false},
  };
  for (const Case& c : cases) EXPECT_EQ(t.map->isHomeFolderPath(c.path), c.expected) << c.path;
}

// The map refuses a folder whole exactly where the Trash move would: the
// folders a Linux home relies on stay, what lies in them may go; a program's
// hidden folder is told with what the catalogue knows inside it. A Flatpak's
// own folder holds what its app keeps (all but its cache/), and a snap's
// folder its revisions and common folder, kept as ~/.local/share and
// ~/.config are, so the move refuses them for what lies inside: the map
// offers one only once the vault's plan of it says it may move.
TEST(SpaceMapModel, ALinuxHomesOwnFoldersStayWholeAsTheVaultKeepsThem) {
  MapHarness t;
  for (const char* file : {".config/notes/settings.bin", ".cache/foo/blob.bin", ".local/state/app/history.bin",
                           ".var/app/org.example.Notes/data/notes.bin", ".var/app/org.example.Notes/cache/blob.bin",
                           ".var/app/org.example.Plain/cache/blob.bin", "snap/firefox/common/blob.bin",
                           "Applications/Obsidian-1.6.7.AppImage", ".ollama/models/blobs/model.bin"})
    t.h.file(file, 2 * MiB);
  t.scan();
  SpaceMapModel& m = *t.map;
  const VaultPolicy vault = VaultPolicy::defaultPolicy(test::fixtureHomePaths());
  // The harness plans from the real vault.
  t.refused.clear();
  auto moves = [&](const std::string& relative) {
    return !vault.makePlan({t.path(relative)}, {t.h.home}, VaultMeterRef{}).items.at(0).denied.has_value();
  };
  struct Case {
    const char* relative;
    bool offered;
    std::optional<bool> offeredOncePlanned = std::nullopt;  // when it waits for the plan
  };
  const Case cases[] = {
      {".config", false},
      {".cache", false},
      {".cache/foo", true},
      {".local/state", false},
      {".local", false},
      {".var", false},
      {".var/app", false},
      {".var/app/org.example.Notes", false, false},
      {".var/app/org.example.Notes/cache", true},
      // Only a cache: the plan finds nothing kept, and it may go.
      {".var/app/org.example.Plain", false, true},
      {"snap", false},
      {"snap/firefox", false, false},
      {"snap/firefox/common", false},
      {"Applications", true},
      {".ollama", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    const int64_t index = t.indexOf(c.relative);
    ASSERT_GE(index, 0);
    EXPECT_EQ(m.isReclaimable(index, *t.h.model), c.offered);
    EXPECT_EQ(m.pathVerdict(index, *t.h.model) == BMVerdict::protectedItem, !c.offered);
    if (!moves(c.relative)) t.refused.insert(t.path(c.relative));
    m.measureFrees(index, *t.h.model);
    t.runBackground();
    EXPECT_EQ(m.isReclaimable(index, *t.h.model), c.offeredOncePlanned.value_or(c.offered));
    EXPECT_EQ(moves(c.relative), c.offeredOncePlanned.value_or(c.offered));
  }
  EXPECT_TRUE(m.holdsKeptPlaces(t.path(".var/app/org.example.Plain")));
  EXPECT_TRUE(m.holdsKeptPlaces(t.path("snap/firefox")));
  EXPECT_FALSE(m.holdsKeptPlaces(t.path(".var/app")));
  EXPECT_FALSE(m.holdsKeptPlaces(t.path(".var/app/org.example.Notes/cache")));
  const std::optional<Finding> ollama = m.catalogEntry(t.indexOf(".ollama"));
  ASSERT_TRUE(ollama);
  EXPECT_EQ(ollama->knownInside, (KnownInside{"Ollama", "Local LLM models"}));
  EXPECT_EQ(m.pathVerdict(t.indexOf(".ollama"), *t.h.model), BMVerdict::yours);
  EXPECT_FALSE(m.catalogEntry(t.indexOf(".cache/foo"))->knownInside);
}

TEST(SpaceMapModel, FreesKeepOnlyTheTwoNewestRequestsWaiting) {
  MapHarness t;
  for (const char* name : {"A", "B", "C", "D"}) t.h.file(std::string(name) + "/data.bin", 2 * MiB);
  t.scan();
  SpaceMapModel& m = *t.map;
  auto state = [&](const char* name) -> std::optional<SpaceFreesState> {
    auto found = m.frees().find(t.path(name));
    return found == m.frees().end() ? std::nullopt : std::optional(found->second);
  };
  for (const char* name : {"A", "B", "C", "D"}) m.measureFrees(t.indexOf(name), *t.h.model);
  ASSERT_EQ(t.background.size(), 1u);  // one pass at a time: A
  EXPECT_EQ(m.freesQueue(), (std::vector<std::string>{t.path("C"), t.path("D")}));
  EXPECT_FALSE(state("A"));  // dropped from the queue while planned
  EXPECT_FALSE(state("B"));
  EXPECT_EQ(state("C")->kind, SpaceFreesState::Kind::measuring);
  EXPECT_EQ(state("D")->kind, SpaceFreesState::Kind::measuring);

  t.runBackground();
  EXPECT_EQ(t.planned, (std::vector<std::string>{t.path("A"), t.path("C"), t.path("D")}));
  EXPECT_EQ(state("A"), (SpaceFreesState{SpaceFreesState::Kind::measured, 3 * MiB, 2 * MiB}));
  EXPECT_FALSE(state("B"));
  EXPECT_EQ(state("D")->kind, SpaceFreesState::Kind::measured);
  EXPECT_TRUE(m.freesQueue().empty());

  // Measured once: asking again changes nothing; B is measured when asked again.
  m.measureFrees(t.indexOf("A"), *t.h.model);
  m.measureFrees(t.indexOf("B"), *t.h.model);
  m.measureFrees(t.indexOf("B"), *t.h.model);
  t.runBackground();
  EXPECT_EQ(t.planned.size(), 4u);
  EXPECT_EQ(state("B")->kind, SpaceFreesState::Kind::measured);
}

TEST(SpaceMapModel, FreesMeasuredBeforeTheCloneFiguresCameAreMeasuredAgain) {
  MapHarness t;
  for (const char* name : {"A", "B"}) t.h.file(std::string(name) + "/data.bin", 2 * MiB);
  auto reader = std::make_shared<test::HeldSharedExtents>(std::set<std::string>{}, 0);
  std::shared_ptr<void> releaseAtEnd(nullptr, [reader](void*) { reader->release(); });
  t.h.clones.use(reader);
  t.scan();
  SpaceMapModel& m = *t.map;
  ASSERT_TRUE(t.h.model->cloneFiguresPending());
  for (const char* name : {"A", "B"}) {
    m.measureFrees(t.indexOf(name), *t.h.model);
    t.runBackground();
  }
  const SpaceFreesState lower{SpaceFreesState::Kind::measured, 3 * MiB, 2 * MiB};
  EXPECT_EQ(m.frees().at(t.path("B")), lower);

  // The figures come: the one in view keeps its lower figure until it is
  // measured again; the others are measured when asked for again.
  t.freeable = 3 * MiB;
  SignalCounter frees(&m, &SpaceMapModel::freesChanged);
  reader->release();
  ASSERT_TRUE(waitUntil([&] { return !t.h.model->cloneFiguresPending(); }));
  t.h.clones.use(nullptr);
  EXPECT_EQ(m.frees(), (std::map<std::string, SpaceFreesState>{{t.path("B"), lower}}));
  EXPECT_EQ(m.freesQueue(), std::vector<std::string>{t.path("B")});
  t.runBackground();
  EXPECT_EQ(t.planned, (std::vector<std::string>{t.path("A"), t.path("B"), t.path("B")}));
  EXPECT_EQ(m.frees().at(t.path("B")), (SpaceFreesState{SpaceFreesState::Kind::measured, 3 * MiB, 3 * MiB}));
  EXPECT_EQ(frees.count(), 2);
}

TEST(SpaceMapModel, ARefusedFolderBecomesProtected) {
  MapHarness t;
  fillHome(t.h);
  t.scan();
  SpaceMapModel& m = *t.map;
  const int64_t music = t.indexOf("Projects/app");
  t.refused.insert(t.path("Projects/app"));
  EXPECT_TRUE(m.isReclaimable(music, *t.h.model));
  m.measureFrees(music, *t.h.model);
  t.runBackground();
  EXPECT_EQ(m.frees().at(t.path("Projects/app")).kind, SpaceFreesState::Kind::refused);
  EXPECT_EQ(m.pathVerdict(music, *t.h.model), BMVerdict::protectedItem);
  EXPECT_FALSE(m.isReclaimable(music, *t.h.model));
  // Nothing is measured for what may not be offered.
  m.measureFrees(0, *t.h.model);
  m.measureFrees(m.nodeIndex("p:" + t.h.home).value_or(0), *t.h.model);
  EXPECT_TRUE(t.background.empty());
}

TEST(SpaceMapModel, ANewTreeEmptiesTheCachesAndStopsThePassInFlight) {
  MapHarness t;
  fillHome(t.h);
  t.scan();
  SpaceMapModel& m = *t.map;
  RecordingAssistant assistant;
  m.setAssistant(&assistant);
  m.measureFrees(t.indexOf("Projects/app"), *t.h.model);
  m.explainRequest(t.indexOf("Projects"), *t.h.model);
  ASSERT_EQ(assistant.requests.size(), 1u);
  ASSERT_FALSE(m.frees().empty());
  ASSERT_FALSE(m.explanations().empty());
  const int64_t generation = m.cacheGeneration();

  // The scan ends while no map is shown (no rebuild is asked for).
  ASSERT_TRUE(t.h.scan());
  EXPECT_GT(m.cacheGeneration(), generation);
  EXPECT_TRUE(m.frees().empty());
  EXPECT_TRUE(m.explanations().empty());
  EXPECT_TRUE(m.freesQueue().empty());
  ASSERT_EQ(t.meters.size(), 0u);
  // The planning that started before the reset is stopped and its result dropped.
  t.runBackground();
  ASSERT_EQ(t.meters.size(), 1u);
  EXPECT_TRUE(t.meters[0]->isStopped());
  EXPECT_TRUE(m.frees().empty());
  // An explanation still running stores its answer under its path.
  assistant.pending[0](Explanation{"A build folder.", IntelligenceProvider::codex});
  EXPECT_EQ(m.explanations().at(t.path("Projects")).kind, SpaceExplainState::Kind::done);
  m.setAssistant(nullptr);
}

TEST(SpaceMapModel, ExplanationsAskOnceAndNeverNamePrivateFolders) {
  MapHarness t;
  fillHome(t.h);
  t.h.file("Documents/taxes/2024.bin", 2 * MiB);
  t.h.file(".ssh/keys/id.bin", 2 * MiB);
  t.h.file(".gnupg/store/ring.bin", 2 * MiB);
  t.h.file(".local/share/keyrings/login.bin", 2 * MiB);
  t.h.file(".password-store/mail/entry.bin", 2 * MiB);
  t.scan();
  SpaceMapModel& m = *t.map;

  // No assistant chosen: nothing is asked.
  m.explainRequest(t.indexOf("Projects"), *t.h.model);
  EXPECT_TRUE(m.explanations().empty());

  RecordingAssistant assistant;
  m.setAssistant(&assistant);
  for (const char* name : {"Documents", "Documents/taxes", ".ssh", ".ssh/keys", ".gnupg", ".local/share/keyrings",
                           ".password-store", ".password-store/mail"}) {
    ASSERT_GE(t.indexOf(name), 0) << name;
    EXPECT_FALSE(m.isExplainable(t.path(name))) << name;
    m.explainRequest(t.indexOf(name), *t.h.model);
  }
  EXPECT_TRUE(assistant.requests.empty());
  EXPECT_TRUE(m.explanations().empty());

  const int64_t projects = t.indexOf("Projects/app");
  m.explainRequest(projects, *t.h.model);
  m.explainRequest(projects, *t.h.model);  // loading: asked once
  ASSERT_EQ(assistant.requests.size(), 1u);
  const ExplainRequest& request = assistant.requests[0];
  EXPECT_EQ(request.displayPath, "~/Projects/app");
  EXPECT_TRUE(request.isDirectory);
  EXPECT_EQ(request.physicalBytes, t.node(projects).bytes);
  EXPECT_EQ(request.catalogVerdict, "Yours \u2014 look first");
  EXPECT_EQ(request.markers, (std::vector<std::string>{"build", "src"}));
  EXPECT_EQ(m.explanations().at(t.path("Projects/app")).kind, SpaceExplainState::Kind::loading);

  assistant.pending[0](std::string("The assistant timed out."));
  EXPECT_EQ(m.explanations().at(t.path("Projects/app")),
            (SpaceExplainState{SpaceExplainState::Kind::failed, std::nullopt, "The assistant timed out."}));
  // After a failure a new request starts over.
  m.explainRequest(projects, *t.h.model);
  EXPECT_EQ(assistant.requests.size(), 2u);
  m.setAssistant(nullptr);
}

}  // namespace
}  // namespace bm
