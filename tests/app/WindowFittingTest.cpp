#include <gtest/gtest.h>

#include "app/WindowFitting.h"

namespace bm {
namespace {

TEST(WindowFittingTest, TheFrameStaysInsideTheInsetFreeArea) {
  const QMargins frame(0, 28, 0, 0);  // a title bar
  // 800 points high: 800 of content and the title bar do not fit, so the
  // window takes the inset frame's height.
  QRect fitted = fittedWindowFrame({1240, 800}, frame, QRect(0, 0, 1600, 800), QPoint(800, 400));
  EXPECT_EQ(fitted.height(), 752);
  EXPECT_EQ(fitted.width(), 1240);
  EXPECT_EQ(fitted.top(), 24);
  EXPECT_EQ(fitted.left(), 180);

  // Room enough: the full frame, centred where the window was, moved inside
  // where it would stick out.
  fitted = fittedWindowFrame({1240, 800}, frame, QRect(0, 0, 1600, 1000), QPoint(1500, 500));
  EXPECT_EQ(fitted.size(), QSize(1240, 828));
  EXPECT_EQ(fitted.right() + 1, 1600 - 24);
  EXPECT_EQ(fitted.top(), 86);

  // A screen smaller than the window in both directions.
  fitted = fittedWindowFrame({960, 660}, frame, QRect(100, 50, 800, 600), QPoint(0, 0));
  EXPECT_EQ(fitted, QRect(124, 74, 752, 552));
}

}  // namespace
}  // namespace bm
