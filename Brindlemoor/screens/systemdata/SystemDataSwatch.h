#pragma once

#include <QWidget>

#include "disk/SystemDataPart.h"
#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// The small square that stands for a part: its kind's colour, the snapshots'
// hatch, an outline for a part without a size and for the unexplained rest.
class SystemDataSwatch : public QWidget {
  Q_OBJECT

 public:
  SystemDataSwatch(SystemDataPart part, double size, QWidget* parent = nullptr);
  QSize sizeHint() const override;

  static void paint(QPainter& painter, const QRectF& box, const SystemDataPart& part, const BMEnvironment& environment);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SystemDataPart part_;
  double size_;
};

}  // namespace bm
