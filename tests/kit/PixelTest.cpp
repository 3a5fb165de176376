#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "KitTestSupport.h"
#include "kit/BMButton.h"
#include "kit/BMCapacityRing.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMStorageBar.h"
#include "kit/KitGeometry.h"

namespace bm {
namespace {

constexpr uint64_t GB = 1024ull * 1024 * 1024;

QRgb opaque(const QColor& color) {
  return color.rgba();
}

// Renders a widget on the light canvas so translucent colours have a ground.
QImage onCanvas(QWidget& widget, BMScheme scheme = BMScheme::light) {
  renderContext::set(&widget, {scheme, false, false, true});
  widget.setAttribute(Qt::WA_DontShowOnScreen);
  widget.show();
  QApplication::processEvents();
  QImage ground(widget.size(), QImage::Format_ARGB32_Premultiplied);
  ground.fill(BMPalette::canvas().resolve(scheme));
  // Children and the widget's own painting only, not a window background.
  widget.render(&ground, QPoint(), QRegion(), QWidget::DrawChildren);
  return ground;
}

// Neutral buttons keep their full look in a disabled context unless they
// are told to fade (one disabled while it shows); filled, bordered and quiet
// ones fade (a quiet "Back to the list" beside faded buttons must not look as
// if it worked).
TEST(Pixels, OnlySomeButtonStylesFadeWhenDisabled) {
  using Style = BMButton::Style;
  struct Case {
    Style style;
    bool told;
    bool fades;
  };
  for (const auto& [style, told, fades] : std::vector<Case>{{Style::neutral, false, false},
                                                            {Style::neutral, true, true},
                                                            {Style::quiet, false, true},
                                                            {Style::filled, false, true},
                                                            {Style::bordered, false, true}}) {
    QWidget context;
    context.resize(120, 40);
    auto* button = new BMButton("Cancel", style, &context);
    button->setFadesWhenDisabled(told);
    button->setGeometry(10, 5, 100, 30);
    const QImage enabled = onCanvas(context);
    context.setEnabled(false);
    const QImage disabled = onCanvas(context);
    EXPECT_EQ(enabled != disabled, fades) << static_cast<int>(style) << told;
  }
}

TEST(Pixels, BarSegmentsStartAtTheirShareOfTheWidth) {
  std::vector<BMStorageSegment> segments = {{QUuid::createUuid(), "Home", 50 * GB, BMPalette::storageHome()},
                                            {QUuid::createUuid(), "Apps", 0, BMPalette::storageApps()},
                                            {QUuid::createUuid(), "System", 30 * GB, BMPalette::storageSystem()},
                                            {QUuid::createUuid(), "Free", 20 * GB, BMPalette::storageFree()}};
  BMStorageBar bar(segments, 20);
  bar.resize(400, 20);
  const QImage image = onCanvas(bar);
  const int y = 10;
  // 50 % → 0...200, then 0, then 30 % → 200...320, then free.
  EXPECT_TRUE(near(image.pixel(100, y), opaque(BMPalette::storageHome().resolve(BMScheme::light))));
  EXPECT_TRUE(near(image.pixel(198, y), opaque(BMPalette::storageHome().resolve(BMScheme::light))));
  EXPECT_TRUE(near(image.pixel(202, y), opaque(BMPalette::storageSystem().resolve(BMScheme::light))));
  EXPECT_TRUE(near(image.pixel(318, y), opaque(BMPalette::storageSystem().resolve(BMScheme::light))));
  EXPECT_FALSE(near(image.pixel(322, y), opaque(BMPalette::storageSystem().resolve(BMScheme::light)), 20));
  // No apps colour anywhere: an empty part takes no width.
  for (int x = 0; x < 400; ++x)
    EXPECT_FALSE(near(image.pixel(x, y), opaque(BMPalette::storageApps().resolve(BMScheme::light)), 10)) << x;
  // The ends are round: the corner pixel stays the canvas.
  EXPECT_TRUE(near(image.pixel(0, 0), opaque(BMPalette::canvas().resolve(BMScheme::light))));
}

TEST(Pixels, BarPartsMeetWithoutASeamOfTheGround) {
  // Thirds of 200 points end at 66.7 and 133.3: the pixel that two parts
  // share mixes their colours only, never the green ground behind the bar.
  std::vector<BMStorageSegment> segments = {{QUuid::createUuid(), "A", 1, BMAdaptiveColor::fixed(0xFF0000)},
                                            {QUuid::createUuid(), "B", 1, BMAdaptiveColor::fixed(0x0000FF)},
                                            {QUuid::createUuid(), "C", 1, BMAdaptiveColor::fixed(0xFF0000)}};
  BMStorageBar bar(segments, 20);
  bar.resize(200, 20);
  renderContext::set(&bar, {BMScheme::light, false, false, true});
  QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0, 255, 0));
  bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  for (int x : {66, 133}) {
    EXPECT_LE(qGreen(image.pixel(x, 10)), 3) << x;
    EXPECT_GT(qRed(image.pixel(x, 10)) + qBlue(image.pixel(x, 10)), 250) << x;
  }
}

TEST(Pixels, HatchStripesSitWhereTheGeometrySays) {
  QImage image(100, 10, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&image);
    paintHatch(painter, image.rect(), Qt::black, Qt::white, 4);
  }
  // The first stripe's top edge runs from x = 0 to 4 on the top row; the gap
  // from 4 to 8; stripes repeat every 8.
  const int top = 0;
  EXPECT_EQ(qRed(image.pixel(2, top)), 0);
  EXPECT_EQ(qRed(image.pixel(6, top)), 255);
  EXPECT_EQ(qRed(image.pixel(10, top)), 0);
  // One row lower everything shifts one to the left (45°).
  EXPECT_EQ(qRed(image.pixel(5, 1)), 255);
  EXPECT_EQ(qRed(image.pixel(1, 1)), 0);
  // A stripe of zero fills the ground only.
  QImage ground(20, 10, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&ground);
    paintHatch(painter, ground.rect(), Qt::black, Qt::white, 0);
  }
  for (int x = 0; x < 20; ++x) EXPECT_EQ(qRed(ground.pixel(x, 5)), 255);
}

TEST(Pixels, RingArcsFollowTheirFractions) {
  // Two halves with a gap of 0.006: the top and bottom points (fractions 0 and
  // 0.5) are in the gaps and show the track; 3 and 9 o'clock show the parts.
  std::vector<BMStorageSegment> segments = {{QUuid::createUuid(), "A", 50, BMPalette::storageHome()},
                                            {QUuid::createUuid(), "B", 50, BMPalette::storageApps()}};
  BMCapacityRing ring(segments, 26, 0.006);
  ring.resize(300, 200);
  const QImage image = onCanvas(ring);
  const RingCircle circle = capacityRingCircle(300, 200, 26);
  auto at = [&](double fraction) {
    const double angle = fraction * 2 * M_PI;
    return image.pixel(static_cast<int>(std::lround(circle.centerX + circle.radius * std::sin(angle))),
                       static_cast<int>(std::lround(circle.centerY - circle.radius * std::cos(angle))));
  };
  const QRgb home = opaque(BMPalette::storageHome().resolve(BMScheme::light));
  const QRgb apps = opaque(BMPalette::storageApps().resolve(BMScheme::light));
  EXPECT_TRUE(near(at(0.25), home));
  EXPECT_TRUE(near(at(0.75), apps));
  EXPECT_TRUE(near(at(0.1), home));
  EXPECT_TRUE(near(at(0.6), apps));
  EXPECT_FALSE(near(at(0.0), home, 40));
  EXPECT_FALSE(near(at(0.5), apps, 40));
  // The stroke spans radii 74 to 100 around (150, 100): the left and right 50
  // points stay free.
  EXPECT_TRUE(near(image.pixel(40, 100), opaque(BMPalette::canvas().resolve(BMScheme::light))));
  EXPECT_TRUE(near(image.pixel(52, 100), apps));
  EXPECT_TRUE(near(image.pixel(150, 2), opaque(BMPalette::canvas().resolve(BMScheme::light)), 60));  // top gap
  EXPECT_TRUE(near(image.pixel(150, 190), apps, 60) == false);
}

TEST(Pixels, RingPaintsHatchedAndOutlinedArcsTheirOwnWay) {
  std::vector<BMStorageSegment> segments = {{QUuid::createUuid(), "P", 50, BMPalette::storageHome(), true},
                                            {QUuid::createUuid(), "F", 50, BMPalette::storageHome(), true, true}};
  BMCapacityRing ring(segments, 26, 0.006);
  ring.resize(200, 200);
  const QImage image = onCanvas(ring, BMScheme::dark);
  const QRgb home = opaque(BMPalette::storageHome().resolve(BMScheme::dark));
  // Neither arc uses the segment colour: stripes on the right, hairline on the left.
  bool sawStripe = false, sawWash = false;
  for (int x = 175; x < 199; ++x) {
    const QRgb pixel = image.pixel(x, 100);
    EXPECT_FALSE(near(pixel, home, 10));
    sawStripe |= near(pixel, opaque(BMPalette::hatchStripes().resolve(BMScheme::dark)), 30);
    sawWash |= near(pixel, opaque(BMPalette::hatchGround().resolve(BMScheme::dark)), 12);
  }
  EXPECT_TRUE(sawStripe);
  EXPECT_TRUE(sawWash);
  EXPECT_FALSE(near(image.pixel(13, 100), home, 10));
}

}  // namespace
}  // namespace bm
