#include <gtest/gtest.h>

#include <QImage>

#include "kit/BMPalette.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "tour/Still.h"

namespace bm {
namespace {

QImage figure() {
  BMRollingNumber number("479 MB", BMType::system(84, QFont::DemiBold), BMPalette::ink());
  number.setTracking(-3.8);
  return drawStill(number, false);
}

// Texts of the sizes a window shows before such a figure.
void drawOtherSizes() {
  for (double size : {30.0, 14.0, 11.0, 42.0}) {
    BMText text("38.5 GB 0123456789", BMType::system(size, QFont::DemiBold), BMPalette::ink());
    drawStill(text, true);
  }
}

// A big figure's glyphs come out the same whatever was drawn before, once
// the picture starts from fresh font faces.
TEST(Still, ABigFigureDrawsTheSameAfterOtherSizesFromFreshFaces) {
  freshFontFaces();
  const QImage first = figure();
  drawOtherSizes();
  freshFontFaces();
  EXPECT_EQ(figure(), first);
}

}  // namespace
}  // namespace bm
