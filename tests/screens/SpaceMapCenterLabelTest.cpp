#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/ByteFormat.h"
#include "kit/BMEnvironment.h"
#include "scan/SpaceMapGraph.h"
#include "screens/map/SpaceMapLayout.h"
#include "screens/map/SunburstGeometry.h"
#include "screens/map/SunburstView.h"

namespace bm {
namespace {

constexpr uint64_t GB = 1'000'000'000;

// The columns holding ink, left and right; none when nothing was drawn.
std::pair<int, int> inkColumns(const QImage& image) {
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {left, right};
}

// The label in the hole is 86 % of the hole's width; the volume's figure and
// its "used" fit in it at every diameter the layout gives, from the
// smallest window to the largest, and nothing of them is cut at its sides.
TEST(SpaceMapCenterLabel, TheVolumesFigureFitsTheHoleAtEveryDiameter) {
  const double smallest = SpaceMapLayout::diameterFor(0, 0);
  ASSERT_EQ(smallest, 280);
  for (double diameter : {smallest, 320.0, 400.0, 600.0}) {
    for (uint64_t bytes : {uint64_t{0}, uint64_t{43'500'000'000}, 999 * GB, 1023 * GB}) {
      SCOPED_TRACE(testing::Message() << "diameter " << diameter << ", " << formatByteCount(bytes));
      SpaceMapGraph graph;
      SpaceMapGraph::Node volume;
      volume.key = "v:root";
      volume.name = "Linux";
      volume.kind = SpaceMapGraph::Kind::volume;
      volume.bytes = bytes;
      graph.append(volume);

      const int side = static_cast<int>(std::ceil(diameter));
      QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        QPainter painter(&image);
        SunburstView::paintCenterLabel(painter, graph, 0, diameter, BMEnvironment{});
      }
      const double width = diameter / sunburst::designDiameter * 156 * 0.86;
      const auto [left, right] = inkColumns(image);
      ASSERT_LE(left, right);
      // The outermost column on each side of the label stays empty: nothing
      // reached its edge and was cut there.
      EXPECT_GT(left, static_cast<int>(std::floor(diameter / 2 - width / 2)));
      EXPECT_LT(right, static_cast<int>(std::ceil(diameter / 2 + width / 2)) - 1);

      const SunburstView::CenterSizeFit fit =
          SunburstView::fitCenterSize(QString::fromStdString(formatByteCount(bytes)), " used", width);
      EXPECT_GE(fit.scale, 0.7);  // the word moves before the figure shrinks further
    }
  }
}

}  // namespace
}  // namespace bm
