#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "kit/BMEnvironment.h"
#include "kit/BMStorageBar.h"

namespace bm {

// How a disk divides, as one ring of arcs over a faint track, clockwise from
// the top, centred in the frame; a gap (a fraction of the turn) between
// neighbours; hatched arcs painted with the stripe tile of the scheme,
// outlined arcs in the hairline colour.
class BMCapacityRing : public QWidget {
  Q_OBJECT

 public:
  BMCapacityRing(std::vector<BMStorageSegment> segments, double lineWidth, double gap, QWidget* parent = nullptr);
  void setSegments(std::vector<BMStorageSegment> segments);

  // "Label size, Label size, ..." for every segment in order.
  static QString accessibilityLabel(const std::vector<BMStorageSegment>& segments);
  // The 20 × 20 stripe tile of a scheme, made once per scheme.
  static const QImage& stripeTile(BMScheme scheme);

  QSize sizeHint() const override { return {160, 160}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<BMStorageSegment> segments_;
  double lineWidth_;
  double gap_;
};

// The hatch's legend key: 45° stripes 4 points apart (across the stripes),
// 2 points wide, filling the frame.
class BMHatchSwatch : public QWidget {
  Q_OBJECT

 public:
  explicit BMHatchSwatch(QWidget* parent = nullptr);
  static void paint(QPainter& painter, const QRectF& rect, const BMEnvironment& environment);
  QSize sizeHint() const override { return {12, 8}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace bm
