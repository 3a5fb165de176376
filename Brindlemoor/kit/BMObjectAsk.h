#pragma once

#include <QRectF>

#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// The assistant's picture: a glowing orb with the Ask sparkle, drawn by our
// own code so it scales to any size. The Ask palette, the assistant's
// onboarding and its settings show it.
namespace BMObjectAsk {
// Draws the picture fitted into the square centred in `box`.
void paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment);
}  // namespace BMObjectAsk

}  // namespace bm
