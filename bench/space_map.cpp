// How fast the space map draws, hit-tests, hovers, zooms and rebuilds.
//
//   QT_QPA_PLATFORM=offscreen bench_space_map
//
// Over a synthetic home under the volume ring (with "Smaller items"): the
// graph nearest 4,000 nodes, for drawing, hit tests and the build. Each figure is a median of several rounds, printed
// beside its target; drawing also prints the processor time of all threads, as Qt hands large fills to its own pool and
// a loaded machine makes the main thread wait for it:
//   paint    one full drawing pass of the rings at 600 px     <= 4 ms
//   hit      one hit test, and the allocations it made        <= 2 us, 0
//   hover    one repaint of the view after a pointer move     <= 2 ms
//            (the rings come from their cached image)
//   zoom     one frame of the 0.55 s zoom in and back out     <= 20 ms (50 fps)
//   graph    building the map's graph from the tree           <= 10 ms
//            (what rebuildIfNeeded does on the main thread; target
//            for 3,000 nodes)
// Exits 1 when a figure misses its target.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "kit/BMEnvironment.h"
#include "scan/SpaceMapGraph.h"
#include "scan/SpaceTree.h"
#include "screens/map/SunburstCanvas.h"
#include "screens/map/SunburstGeometry.h"
#include "screens/map/SunburstView.h"

namespace {

// Per thread: Qt's own threads allocate while the hit test runs.
thread_local long allocations = 0;

}  // namespace

// Counts every allocation of each thread, so the hit test can show it makes
// none.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

using bench::Clock;
using bench::median;
using bench::processSeconds;
using bench::secondsSince;

constexpr uint64_t MiB = 1024 * 1024;

// A folder of `breadth` children per level down to `depth`, sizes falling
// off by rank, with some bytes of its own in "Smaller items".
bm::SpaceNode folder(const std::string& path, int depth, int breadth, std::mt19937& random) {
  bm::SpaceNode node;
  node.path = path;
  node.name = bm::SpaceNode::nameForPath(path);
  node.latestChange = 1'700'000'000;
  if (depth == 0) {
    node.kind = bm::SpaceNode::Kind::file;
    node.bytes = MiB * (1 + random() % 400);
    node.fileCount = 1;
    return node;
  }
  for (int k = 0; k < breadth; ++k) {
    bm::SpaceNode child = folder(path + "/n" + std::to_string(k), depth - 1, breadth - (k % 2), random);
    node.bytes += child.bytes;
    node.fileCount += child.fileCount;
    node.children.push_back(std::move(child));
  }
  node.otherBytes = MiB * (1 + random() % 50);
  node.otherCount = 20;
  node.bytes += node.otherBytes;
  node.fileCount += node.otherCount;
  node.sortChildren();
  return node;
}

bm::SpaceTree homeTree(int breadth) {
  std::mt19937 random(7);
  bm::SpaceTree tree;
  tree.root = folder("/home/u", 4, breadth, random);
  tree.scannedNodeCount = static_cast<uint64_t>(tree.root.nodeCount());
  return tree;
}

bm::SpaceMapGraph::Volume volume() {
  bm::SpaceMapGraph::Volume v;
  v.name = "Fixture";
  v.capacity = 2'000'000 * MiB;
  v.available = 600'000 * MiB;
  v.applications = 30'000 * MiB;
  return v;
}

struct Figure {
  const char* name;
  double value;
  double target;
  const char* unit;
};

bool report(const Figure& figure) {
  const bool met = figure.value <= figure.target;
  std::printf("%-7s %10.3f %s   target <= %g %s   %s\n", figure.name, figure.value, figure.unit, figure.target,
              figure.unit, met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool allMet = true;
  const bm::BMEnvironment environment;
  const double side = 600;

  // The graph: built from the tree as the model does, the one whose node
  // count comes nearest 4,000.
  auto nearest = [](size_t wanted) {
    bm::SpaceTree best;
    size_t bestNodes = 0;
    for (int breadth = 4; breadth <= 10; ++breadth) {
      bm::SpaceTree tree = homeTree(breadth);
      const size_t nodes = bm::SpaceMapGraph::buildVolumeRing(&tree, volume())->nodes.size();
      const auto distance = [wanted](size_t n) { return n > wanted ? n - wanted : wanted - n; };
      if (bestNodes == 0 || distance(nodes) < distance(bestNodes)) {
        best = std::move(tree);
        bestNodes = nodes;
      }
    }
    return best;
  };
  const bm::SpaceTree big = nearest(4000);
  std::optional<bm::SpaceMapGraph> built = bm::SpaceMapGraph::buildVolumeRing(&big, volume());
  if (!built) return 1;
  const auto graph = std::make_shared<const bm::SpaceMapGraph>(std::move(*built));
  std::printf("graph: %zu nodes (%lld tree nodes)\n", graph->nodes.size(),
              static_cast<long long>(big.root.nodeCount()));

  {
    std::vector<double> times;
    for (int round = 0; round < 31; ++round) {
      const Clock::time_point start = Clock::now();
      std::optional<bm::SpaceMapGraph> rebuilt = bm::SpaceMapGraph::buildVolumeRing(&big, volume());
      times.push_back(secondsSince(start));
      if (!rebuilt) return 1;
    }
    allMet &= report({"graph", median(times) * 1e3, 10, "ms"});
  }

  const bm::sunburst::SpaceWindow whole;
  QImage image(static_cast<int>(side), static_cast<int>(side), QImage::Format_ARGB32_Premultiplied);
  {
    std::vector<double> times, processor;
    int segments = 0;
    for (int round = 0; round < 41; ++round) {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      const double cpu = processSeconds();
      const Clock::time_point start = Clock::now();
      segments = bm::SunburstCanvas::paint(painter, *graph, whole, side, {}, environment).segments;
      times.push_back(secondsSince(start));
      processor.push_back(processSeconds() - cpu);
    }
    std::printf("paint draws %d segments; processor time %.3f ms\n", segments, median(processor) * 1e3);
    allMet &= report({"paint", median(times) * 1e3, 4, "ms"});
  }

  {
    // Points spread over the disc, hole and corners included.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0, side);
    std::vector<QPointF> points;
    for (int k = 0; k < 4096; ++k) points.emplace_back(coordinate(random), coordinate(random));
    std::vector<double> times;
    long allocated = 0;
    int64_t found = 0;
    // Round 0 warms up and is not counted.
    for (int round = 0; round <= 21; ++round) {
      const long before = allocations;
      const Clock::time_point start = Clock::now();
      for (const QPointF& point : points)
        found += bm::sunburst::hitTest(*graph, point, whole, side).kind == bm::sunburst::SunburstHit::Kind::node;
      const double seconds = secondsSince(start);
      if (round == 0) continue;
      allocated += allocations - before;
      times.push_back(seconds / static_cast<double>(points.size()));
    }
    std::printf("hit found a node %lld times\n", static_cast<long long>(found));
    allMet &= report({"hit", median(times) * 1e6, 2, "us"});
    allMet &= report({"hitnew", static_cast<double>(allocated), 0, "allocations"});
  }

  {
    bm::SunburstView view;
    view.setDiameter(side);
    view.resize(static_cast<int>(side), static_cast<int>(side));
    view.setGraph(graph, whole, false);
    view.show();
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&frame);
    const int passes = view.ringPasses();
    std::vector<double> times;
    for (int round = 0; round < 41; ++round) {
      const double angle = round * 0.37;
      const QPointF point(side / 2 + 200 * std::cos(angle), side / 2 + 200 * std::sin(angle));
      QMouseEvent move(QEvent::MouseMove, point, view.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      const Clock::time_point start = Clock::now();
      QApplication::sendEvent(&view, &move);
      view.render(&frame);
      times.push_back(secondsSince(start));
    }
    std::printf("hover redrew the rings %d times\n", view.ringPasses() - passes);
    allMet &= report({"hover", median(times) * 1e3, 2, "ms"});
    allMet &= view.ringPasses() == passes;
  }

  {
    // A zoom into the largest folder of the home ring and back, frame by frame.
    int64_t target = 0;
    for (int64_t index : graph->levels.at(2))
      if (target == 0 ||
          graph->nodes[static_cast<size_t>(index)].bytes > graph->nodes[static_cast<size_t>(target)].bytes)
        target = index;
    const bm::sunburst::SpaceWindow zoomed = bm::sunburst::windowOf(*graph, target);
    // 0.55 s at 60 frames a second: 33 frames in, 33 out.
    constexpr int frames = 33;
    std::vector<double> times, processor;
    for (int frameIndex = 0; frameIndex <= 2 * frames; ++frameIndex) {
      const double t = frameIndex <= frames ? frameIndex / double(frames) : (2 * frames - frameIndex) / double(frames);
      const bm::sunburst::SpaceWindow window = bm::sunburst::interpolate(whole, zoomed, t);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      const double cpu = processSeconds();
      const Clock::time_point start = Clock::now();
      bm::SunburstCanvas::paint(painter, *graph, window, side, {}, environment);
      times.push_back(secondsSince(start));
      processor.push_back(processSeconds() - cpu);
    }
    std::printf("zoom processor time %.3f ms a frame\n", median(processor) * 1e3);
    allMet &= report({"zoom", median(times) * 1e3, 20, "ms"});
  }

  return allMet ? 0 : 1;
}
