/*
 * Puts a stage on the left and a panel on the right: the constructor and each resize run place(),
 * which derives one diameter from the current size, reports it when changed, and then sets both
 * geometries.
 */
#include "screens/map/SpaceMapLayout.h"

#include <algorithm>
#include <cmath>

namespace bm {

SpaceMapLayout::SpaceMapLayout(QWidget* stage, std::function<void(double)> setDiameter, QWidget* panel, QWidget* parent)
    : QWidget(parent), stage_(stage), setDiameter_(std::move(setDiameter)), panel_(panel) {
  stage->setParent(this);
  panel->setParent(this);
  place();
}

double SpaceMapLayout::diameterFor(double width, double height) {
  double share = 0.38 * width;
  share = share >= 300 ? std::min(share, 364.0) : 300;
  // At 1000 by 700 the share is 380, held to 364; the width then leaves 622 and the height 660, so
  // 622 is capped to 600.
  const double d0 = std::min(width - 14 - share, height - 40);
  return d0 > 600 ? 600 : std::max(d0, 280.0);
}

void SpaceMapLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void SpaceMapLayout::place() {
  const double d = diameterFor(width(), height());
  const int side = static_cast<int>(std::round(d));
  if (d != diameter_) {
    diameter_ = d;
    if (setDiameter_) setDiameter_(d);
  }
  if (stage_) stage_->setGeometry(0, 0, side, side + 40);
  if (panel_) {
    const int left = side + 14;
    panel_->setGeometry(left, 6, std::max(0, width() - left), std::max(0, height() - 6 - 18));
  }
}

}  // namespace bm
