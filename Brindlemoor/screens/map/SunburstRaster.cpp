/*
 * Accumulates signed area per cell and turns it into antialiased pixels. addPolygon passes edges
 * to addEdge, which writes deltas into a float buffer and records the cells it touched; fill then
 * sweeps those records row by row, reads the running sum as coverage and blends. The sweep zeroes
 * the cells it reads, which leaves the buffer ready for the next shape. Rasters on one thread
 * share that buffer, so only one of them may hold an unfinished shape at a time.
 */
#include "screens/map/SunburstRaster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bm::sunburst {
namespace {

constexpr double tolerance = 0.05;  // device pixels between an arc and its chords

// x · a / 255 for the four channels of a premultiplied pixel.
inline uint32_t byteMul(uint32_t x, uint32_t a) {
  // Two channels are multiplied at once, each in its own 16-bit lane, so `a` must stay within 0 to
  // 255. Adding the high byte and 0x80 before the shift rounds a division by 255: channel 200 with
  // a = 128 gives 25600, then 25828, then 100.
  uint32_t t = (x & 0xff00ffU) * a;
  t = ((t + ((t >> 8) & 0xff00ffU) + 0x800080U) >> 8) & 0xff00ffU;
  x = ((x >> 8) & 0xff00ffU) * a;
  x = (x + ((x >> 8) & 0xff00ffU) + 0x800080U) & 0xff00ff00U;
  return x | t;
}

// One buffer per thread, all zeros between shapes: a pass need not clear
// the size of the image.
std::vector<float>& sharedCells(size_t size) {
  // The buffer only grows, and resize zero-fills just the new tail. Callers keep a reference to
  // the vector and fetch data() anew, so growth does not leave them with a stale pointer.
  thread_local std::vector<float> cells;
  if (cells.size() < size) cells.resize(size, 0.0f);
  return cells;
}

}  // namespace

// The raw pixel pointer is kept, so the image must outlive the raster and keep its buffer. The
// stride has two extra cells because an edge clamped to x = width still writes cells width and
// width + 1.
CoverageRaster::CoverageRaster(QImage& image)
    : bits_(image.bits()),
      bytesPerLine_(image.bytesPerLine()),
      width_(image.width()),
      height_(image.height()),
      stride_(image.width() + 2),
      cells_(sharedCells(static_cast<size_t>(stride_) * static_cast<size_t>(std::max(0, height_)))) {}

void CoverageRaster::touch(int row, int first, int last) {
  touched_.push_back({row, first, last});
}

void CoverageRaster::addPolygon(const std::vector<QPointF>& points) {
  if (points.size() < 3) return;
  // The modulo joins the last point to the first; without that closing edge the deltas in a row
  // would not cancel.
  for (size_t i = 0; i < points.size(); ++i) addEdge(points[i], points[(i + 1) % points.size()]);
}

// Each cell gets the signed area the edge leaves to its right within the
// cell's row; the running sum along a row is then the coverage.
void CoverageRaster::addEdge(QPointF from, QPointF to) {
  double x0 = from.x(), y0 = from.y(), x1 = to.x(), y1 = to.y();
  // A horizontal edge spans no height and so adds no area; it would also divide by zero in the
  // slope.
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) || y0 == y1) return;
  // Edges are walked downwards, and the sign remembers the original direction, so the two sides of
  // a shape cancel in the running sum.
  float direction = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    direction = -1;
  }
  const double top = std::max(y0, 0.0);
  const double bottom = std::min(y1, static_cast<double>(height_));
  if (top >= bottom) return;
  const double slope = (x1 - x0) / (y1 - y0);
  const double right = width_;
  // Left of the image everything lies right of the edge; right of it, nothing shows.
  auto clampX = [right](double x) { return std::clamp(x, 0.0, right); };
  double x = x0 + (top - y0) * slope;
  // An edge ending exactly on a row boundary does not visit the row below: bottom = 3.0 gives a
  // last row of 2.
  const int lastRow = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)) - 1);
  for (int row = static_cast<int>(std::floor(top)); row <= lastRow; ++row) {
    const double dy = std::min(bottom, row + 1.0) - std::max(top, static_cast<double>(row));
    const double xNext = x + slope * dy;
    if (dy <= 0) {
      x = xNext;
      continue;
    }
    const float d = static_cast<float>(dy) * direction;
    // Only the copies are clamped; x itself runs on unclamped, so an edge that starts outside the
    // image enters it at the right column.
    const double xa = clampX(x), xb = clampX(xNext);
    const double a = std::min(xa, xb), b = std::max(xa, xb);
    const double aFloor = std::floor(a);
    const int ai = static_cast<int>(aFloor);
    const int bi = static_cast<int>(std::ceil(b));
    float* cells = cells_.data() + static_cast<size_t>(row) * static_cast<size_t>(stride_);
    // The edge stays within one column here. From x = 2.25 to 2.75 over a full row, mid is 0.5:
    // cells 2 and 3 get 0.5 each, so the running sum is 0.5 in column 2 and 1 from column 3 on.
    if (bi <= ai + 1) {
      const float mid = static_cast<float>(0.5 * (xa + xb) - aFloor);
      cells[ai] += d * (1 - mid);
      cells[ai + 1] += d * mid;
      touch(row, ai, ai + 1);
    } else {
      // Across several columns coverage rises by s per column, with triangles at both ends. From
      // 0.5 to 2.5, s is 0.5 and the deltas are 0.0625, 0.4375, 0.4375 and 0.0625; they sum to d,
      // as they must for the cells further right.
      const double s = 1 / (b - a);
      const double af = a - aFloor;
      const double first = 0.5 * s * (1 - af) * (1 - af);
      const double bf = b - bi + 1;
      const double last = 0.5 * s * bf * bf;
      cells[ai] += static_cast<float>(d * first);
      if (bi == ai + 2) {
        cells[ai + 1] += static_cast<float>(d * (1 - first - last));
      } else {
        const double second = s * (1.5 - af);
        cells[ai + 1] += static_cast<float>(d * (second - first));
        for (int k = ai + 2; k < bi - 1; ++k) cells[k] += static_cast<float>(d * s);
        const double before = second + (bi - ai - 3) * s;
        cells[bi - 1] += static_cast<float>(d * (1 - before - last));
      }
      cells[bi] += static_cast<float>(d * last);
      touch(row, ai, bi);
    }
    x = xNext;
  }
}

template <typename Cell, typename Span>
void CoverageRaster::sweep(Cell&& cell, Span&& span) {
  // Sorting brings a row's touches together from left to right. They may overlap, and `at` makes
  // sure that no cell is added twice.
  std::sort(touched_.begin(), touched_.end(),
            [](const Touch& a, const Touch& b) { return a.row != b.row ? a.row < b.row : a.first < b.first; });
  for (size_t i = 0; i < touched_.size();) {
    const int row = touched_[i].row;
    float* cells = cells_.data() + static_cast<size_t>(row) * static_cast<size_t>(stride_);
    auto* pixels = reinterpret_cast<uint32_t*>(bits_ + row * bytesPerLine_);
    float sum = 0;
    int at = touched_[i].first;  // the first cell not yet swept
    for (; i < touched_.size() && touched_[i].row == row; ++i) {
      const Touch& touch = touched_[i];
      // No edge crossed the cells between: one coverage for all of them.
      const int gapEnd = std::min(touch.first, width_);
      if (at < gapEnd) span(pixels + at, gapEnd - at, sum);
      at = std::max(at, touch.first);
      // Cells past the image's width are summed and zeroed too, though they have no pixel. After a
      // row's last touch the deltas of closed polygons have cancelled, so nothing is left to
      // paint.
      for (; at <= touch.last; ++at) {
        sum += cells[at];
        cells[at] = 0;
        if (at < width_) cell(pixels + at, sum);
      }
    }
  }
  touched_.clear();
}

CoverageRaster::~CoverageRaster() {
  // Polygons added but never filled would leave their deltas in the shared buffer for the next
  // raster; a sweep that paints nothing clears them.
  sweep([](uint32_t*, float) {}, [](uint32_t*, int, float) {});
}

namespace {

uint32_t coverageOf(float sum) {
  // The absolute value makes the winding direction irrelevant, and the cap keeps overlaps of the
  // same direction at full: a sum of -0.5 gives 128, a sum of 2 gives 255.
  return static_cast<uint32_t>(std::min(1.0f, std::fabs(sum)) * 255.0f + 0.5f);
}

}  // namespace

void CoverageRaster::fill(QRgb premultiplied, Blend blend) {
  if (blend == Blend::replace) {
    auto put = [premultiplied](uint32_t& pixel, uint32_t coverage) {
      // This mixes the old pixel with the new one by coverage alone, ignoring the colour's alpha,
      // so a transparent colour erases.
      pixel = coverage == 255 ? premultiplied : byteMul(premultiplied, coverage) + byteMul(pixel, 255 - coverage);
    };
    sweep(
        [&](uint32_t* pixel, float sum) {
          if (const uint32_t coverage = coverageOf(sum)) put(*pixel, coverage);
        },
        [&](uint32_t* pixels, int count, float sum) {
          const uint32_t coverage = coverageOf(sum);
          if (coverage == 255) {
            std::fill_n(pixels, count, premultiplied);
          } else if (coverage) {
            for (int k = 0; k < count; ++k) put(pixels[k], coverage);
          }
        });
  } else {
    auto put = [premultiplied](uint32_t& pixel, uint32_t coverage) {
      const uint32_t source = coverage == 255 ? premultiplied : byteMul(premultiplied, coverage);
      pixel = source + byteMul(pixel, 255 - qAlpha(source));
    };
    sweep(
        [&](uint32_t* pixel, float sum) {
          if (const uint32_t coverage = coverageOf(sum)) put(*pixel, coverage);
        },
        [&](uint32_t* pixels, int count, float sum) {
          const uint32_t coverage = coverageOf(sum);
          // Unlike in replace mode, full coverage is not enough for a plain store: a translucent
          // colour still has to let each pixel show through.
          if (coverage == 255 && qAlpha(premultiplied) == 255) {
            std::fill_n(pixels, count, premultiplied);
          } else if (coverage) {
            for (int k = 0; k < count; ++k) put(pixels[k], coverage);
          }
        });
  }
}

void appendArc(std::vector<QPointF>& points, QPointF centre, double radius, double from, double to) {
  // A chord spanning the angle `step` strays from the circle by radius · (1 - cos(step / 2)),
  // solved here for the tolerance. At radius 100 the step is about 0.063, so a quarter turn takes
  // 25 chords. Tiny radii would push acos out of its domain and use quarter turns instead.
  const double step = radius > tolerance ? 2 * std::acos(1 - tolerance / radius) : std::numbers::pi / 2;
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(to - from) / step)));
  // Both end points are included, so an arc appended next is joined to this one by a straight
  // edge.
  for (int k = 0; k <= n; ++k) {
    const double angle = from + (to - from) * k / n;
    points.emplace_back(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
  }
}

}  // namespace bm::sunburst
