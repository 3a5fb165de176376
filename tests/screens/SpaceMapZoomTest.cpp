#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>

#include "cleanup/Catalog.h"
#include "kit/BMEnvironment.h"
#include "model/FixtureHome.h"
#include "model/ScanModelHarness.h"
#include "model/SpaceMapModel.h"
#include "screens/map/SpaceMapStage.h"
#include "screens/map/SpaceMapView.h"
#include "screens/map/SunburstGeometry.h"
#include "screens/map/SunburstView.h"
#include "support/FixturePaths.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

using test::MiB;
using test::waitUntil;

// The map screen after a scan of a home of a few megabytes on the harness's
// 500 GB volume.
struct SpaceMapZoomTest : ::testing::TestWithParam<BMScheme> {
  test::ScanModelHarness h;
  std::unique_ptr<SpaceMapModel> map;
  std::unique_ptr<SpaceMapView> view;

  void SetUp() override {
    h.file("Projects/render/frames.bin", 3 * MiB);
    h.file("Projects/site/index.bin", 2 * MiB);
    h.file("Music/album/track.bin", 2 * MiB);
    h.file("notes.bin", 1 * MiB);
    SpaceMapModel::Environment env;
    env.paths = test::fixtureHomePaths();
    env.home = h.home;
    env.runInBackground = [](std::function<void()>) {};
    env.catalogTargets = [](DistributionMode distribution) { return catalogTargets(distribution); };
    env.volumeName = [] { return std::string("Fixture"); };
    env.now = [] { return Date::now().secondsSince1970; };
    map = std::make_unique<SpaceMapModel>(env);
    map->follow(*h.model);
    view = std::make_unique<SpaceMapView>(*map, *h.model, SpaceMapView::Hooks{});
    renderContext::set(view.get(), {GetParam(), true, std::nullopt, true});
    view->resize(1100, 760);
    view->show();
    ASSERT_TRUE(h.scan());
    ASSERT_TRUE(waitUntil([&] { return view->state() == SpaceMapView::State::map; }));
  }

  void TearDown() override {
    view.reset();
    map.reset();
  }

  SunburstView& rings() const { return *view->stage()->view(); }

  int64_t indexOf(const std::string& path) const { return map->nodeIndex("p:" + path).value_or(-1); }

  // The share of the circle the children of `parent` take on the first ring
  // of the window the map shows.
  double firstRingShare(int64_t parent) const {
    const SpaceMapGraph& graph = *map->graph();
    const sunburst::SpaceWindow window = rings().targetWindow();
    double radians = 0;
    for (int64_t child : graph.nodes.at(size_t(parent)).children) {
      const SpaceMapGraph::Node& node = graph.nodes.at(size_t(child));
      if (double(node.depth) - window.depth != 1) continue;
      if (auto angles = sunburst::segmentAngles(node.x0, node.x1, window.x0, window.x1))
        radians += angles->end - angles->start;
    }
    return radians / (2 * std::numbers::pi);
  }

  // How many of 36 points around the middle of the first ring are painted in
  // the home folder's violet (a point may fall on a separator line).
  int violetPointsOnFirstRing(const QString& name) const {
    EXPECT_FALSE(rings().isAnimating());
    const QImage image = test::snapshotWidget(rings(), name);
    const double d = rings().diameter();
    const double radius = (78.0 + 124.0) / 2 * d / 600;
    int violet = 0;
    for (int k = 0; k < 36; ++k) {
      const double angle = (k + 0.5) * std::numbers::pi / 18;
      const QColor c = image.pixelColor(int(d / 2 + radius * std::sin(angle)), int(d / 2 - radius * std::cos(angle)));
      if (c.blue() > c.green() + 60 && c.red() > c.green()) ++violet;
    }
    return violet;
  }
};

TEST_P(SpaceMapZoomTest, TheFocusedFoldersChildrenFillTheCircleAndZoomRedrawsForTheNewFocus) {
  const char* scheme = GetParam() == BMScheme::dark ? "dark" : "light";
  // The map opens on the home folder: its children go all the way round,
  // though it holds a few megabytes of 500 GB.
  const int64_t home = indexOf(h.home);
  ASSERT_GE(home, 0);
  EXPECT_EQ(map->rootIndex(), home);
  EXPECT_NEAR(firstRingShare(home), 1.0, 1e-9);
  EXPECT_GE(violetPointsOnFirstRing(QString("map-home-%1").arg(scheme)), 32);

  // A click selects Projects, a second zooms into it: its two folders fill
  // the circle now.
  const int64_t projects = indexOf(h.path("Projects"));
  ASSERT_GE(projects, 0);
  map->activate(projects);
  map->activate(projects);
  ASSERT_EQ(map->rootIndex(), projects);
  EXPECT_EQ(map->centerIndex(), projects);
  EXPECT_NEAR(firstRingShare(projects), 1.0, 1e-9);
  EXPECT_EQ(map->graph()->nodes.at(size_t(projects)).children.size(), 2u);
  EXPECT_GE(violetPointsOnFirstRing(QString("map-projects-%1").arg(scheme)), 32);

  // Out again to the home folder, and once more to the whole disk, where the
  // home folder is the sliver it is of 500 GB.
  map->zoomOut();
  EXPECT_EQ(map->rootIndex(), home);
  EXPECT_NEAR(firstRingShare(home), 1.0, 1e-9);
  map->zoomOut();
  EXPECT_EQ(map->rootIndex(), 0);
  EXPECT_NEAR(firstRingShare(0), 1.0, 1e-9);
  EXPECT_LE(violetPointsOnFirstRing(QString("map-volume-%1").arg(scheme)), 1);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SpaceMapZoomTest, testing::Values(BMScheme::light, BMScheme::dark));

}  // namespace
}  // namespace bm
