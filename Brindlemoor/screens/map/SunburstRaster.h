#pragma once

#include <QImage>
#include <QPointF>
#include <cstdint>
#include <vector>

namespace bm::sunburst {

// Fills polygons into an ARGB32 premultiplied image with exact-area
// antialiasing, one shape at a time. The rings are hundreds of small
// sectors: Qt's rasteriser spends most of a pass per shape and hands larger
// fills to its thread pool, this one only touches the cells a shape covers.
class CoverageRaster {
 public:
  enum class Blend {
    over,     // source over
    replace,  // the shape's coverage replaces what lies below
  };

  // Coordinates are the image's device pixels.
  explicit CoverageRaster(QImage& image);
  ~CoverageRaster();
  CoverageRaster(const CoverageRaster&) = delete;
  CoverageRaster& operator=(const CoverageRaster&) = delete;

  // A closed polygon of the current shape (several make one shape, non-zero).
  void addPolygon(const std::vector<QPointF>& points);
  // Blends the current shape in `premultiplied` and starts a new one.
  void fill(QRgb premultiplied, Blend blend);

 private:
  void addEdge(QPointF from, QPointF to);
  void touch(int row, int first, int last);
  // Runs `visit` over the current shape's pixels and clears its cells: cell
  // by cell where edges passed, span by span (coverage constant) between.
  template <typename Cell, typename Span>
  void sweep(Cell&& cell, Span&& span);

  // The cells an edge passed in one row.
  struct Touch {
    int row;
    int first;
    int last;
  };

  uchar* bits_ = nullptr;
  qsizetype bytesPerLine_ = 0;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<float>& cells_;  // all zeros between shapes
  std::vector<Touch> touched_;
};

// Appends the arc of radius `radius` about `centre` from angle `from` to
// `to` (radians, either way round), as points no further than a twentieth of
// a pixel from the circle.
void appendArc(std::vector<QPointF>& points, QPointF centre, double radius, double from, double to);

}  // namespace bm::sunburst
