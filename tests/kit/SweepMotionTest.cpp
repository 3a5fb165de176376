#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "KitTestSupport.h"
#include "kit/BMEntryEffect.h"
#include "kit/BMHatchStripe.h"
#include "kit/BMMotion.h"
#include "kit/BMPalette.h"
#include "kit/BMReadingShimmer.h"
#include "kit/BMScanArc.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

TEST(SweepMotion, ScanArcTurnsOnceEvery2Point4SecondsAndRestsAtNoonWhenStill) {
  struct Case {
    double seconds;
    bool still;
    double degrees;
  };
  const Case cases[] = {
      {0, false, -100},  {1.2, false, 80},  {2.4, false, -100},   {3.6, false, 80},
      {0.6, false, -10}, {1.2, true, -100}, {1000.3, true, -100}, {NAN, false, -100},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(BMScanArc::rotationDegrees(c.seconds, c.still), c.degrees, 1e-6) << c.seconds << " " << c.still;
}

// The arc's 60° run from 10° to 70° turned by −100°: at rest it spans
// 12 o'clock to 2 o'clock, so the top of the circle is painted and the
// bottom is not.
TEST(SweepMotion, ScanArcAtRestCoversTwelveToTwoOClock) {
  QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  BMEnvironment still;
  still.reduceMotion = true;
  EXPECT_FALSE(BMScanArc::paint(painter, QRectF(0, 0, 300, 300), still, 7.0));
  painter.end();
  const auto painted = [&](double clockwiseDegrees) {
    const double radians = clockwiseDegrees * M_PI / 180;
    const int x = static_cast<int>(150 + 150 * std::cos(radians));
    const int y = static_cast<int>(150 + 150 * std::sin(radians));
    return qAlpha(image.pixel(std::clamp(x, 0, 299), std::clamp(y, 0, 299))) > 0;
  };
  EXPECT_TRUE(painted(-60));
  EXPECT_FALSE(painted(90));
  EXPECT_FALSE(painted(180));
}

// Placed over a 300-point frame, as over the Sweep's ring, the arc shows its
// whole 30-point stroke: the outer half, beyond the frame, is not cut off.
TEST(SweepMotion, ScanArcShowsItsWholeStrokeOverItsFrame) {
  QWidget ring;
  ring.resize(360, 360);
  auto* arc = new BMScanArc(&ring);
  arc->placeOver(QRect(30, 30, 300, 300));
  renderContext::set(&ring, {BMScheme::light, true, false, true});
  ring.setAttribute(Qt::WA_DontShowOnScreen);
  ring.show();
  QImage image(ring.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  ring.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // Points 20° clockwise of 12 o'clock, by distance from the ring's centre;
  // the circle's radius is 150 and the stroke reaches 15 either side.
  const auto painted = [&](double radius) {
    const double radians = (-90 + 20) * M_PI / 180;
    return qAlpha(image.pixel(static_cast<int>(std::lround(180 + radius * std::cos(radians))),
                              static_cast<int>(std::lround(180 + radius * std::sin(radians))))) > 0;
  };
  EXPECT_TRUE(painted(137));
  EXPECT_TRUE(painted(150));
  EXPECT_TRUE(painted(162));
  EXPECT_FALSE(painted(169));
  EXPECT_FALSE(painted(131));
}

TEST(SweepMotion, ShimmerBandCrossesTheRowOnceEvery1Point8Seconds) {
  const double width = 300;
  EXPECT_DOUBLE_EQ(BMReadingShimmer::bandLeft(width, 0), -400);
  EXPECT_DOUBLE_EQ(BMReadingShimmer::bandLeft(width, 0.9), (width + 400) / 2 - 400);
  EXPECT_NEAR(BMReadingShimmer::bandLeft(width, 1.8 - 1e-9), width, 1e-3);
  EXPECT_DOUBLE_EQ(BMReadingShimmer::bandLeft(width, 1.8), -400);
}

TEST(SweepMotion, ShimmerUnderReduceMotionIsAFlatWashThatNeverAsksForFrames) {
  QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  BMEnvironment still;
  still.reduceMotion = true;
  EXPECT_FALSE(BMReadingShimmer::paint(painter, QRectF(0, 0, 200, 40), still, 0.9));
  painter.end();
  EXPECT_EQ(image.pixel(5, 20), image.pixel(195, 20));
  EXPECT_NEAR(qAlpha(image.pixel(100, 20)), 0.06 * 255, 1.5);
}

TEST(SweepMotion, HatchStripeLinesStartEverySixPointsFromMinusTheHeight) {
  struct Case {
    double width, height;
    std::vector<double> starts;
  };
  const Case cases[] = {
      {20, 10, {-10, -4, 2, 8, 14}},
      {21, 10, {-10, -4, 2, 8, 14, 20}},
      {0, 0, {}},
      {4, 0, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(BMHatchStripe::lineStarts(c.width, c.height), c.starts) << c.width;
}

TEST(SweepMotion, EntryRisesFromTheBottomAndFadesInAfterItsDelay) {
  const BMAnimation& spring = BMMotion::spring();
  const auto before = BMEntryEffect::entryAt(-0.1, spring);
  EXPECT_EQ(before.first, 0);
  EXPECT_EQ(before.second, 1);
  const auto start = BMEntryEffect::entryAt(0, spring);
  EXPECT_NEAR(start.first, 0, 1e-9);
  EXPECT_NEAR(start.second, 1, 1e-9);
  const auto end = BMEntryEffect::entryAt(spring.totalDuration(), spring);
  EXPECT_NEAR(end.first, 1, 1e-2);
  EXPECT_NEAR(end.second, 0, 1e-2);
}

TEST(SweepMotion, LeavingFadesOutWhileSinkingToTheBottomEdge) {
  const BMAnimation& spring = BMMotion::spring();
  struct Case {
    double elapsed;
    double share, sink;
  };
  const Case cases[] = {{-0.1, 1, 0}, {0, 1, 0}, {spring.totalDuration(), 0, 1}, {spring.totalDuration() + 5, 0, 1}};
  for (const Case& c : cases) {
    const auto [share, sink] = BMEntryEffect::leavingAt(c.elapsed, spring);
    EXPECT_NEAR(share, c.share, 1e-9) << c.elapsed;
    EXPECT_NEAR(sink, c.sink, 1e-9) << c.elapsed;
  }
  // Half way it is partly faded and partly down, the two adding up to one.
  const auto [share, sink] = BMEntryEffect::leavingAt(0.15, spring);
  EXPECT_GT(share, 0);
  EXPECT_LT(share, 1);
  EXPECT_NEAR(share + sink, 1, 1e-9);
}

template <typename View>
class Counting : public View {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    View::paintEvent(event);
  }
};

// A moving view repaints itself while shown and motion is allowed, and
// never while hidden or under reduce motion.
template <typename View>
void expectFramesOnlyWhileShownAndMoving() {
  QWidget window;
  auto* view = new Counting<View>;
  (new QVBoxLayout(&window))->addWidget(view);
  window.resize(300, 300);
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return view->paints > 3; }));
  const auto turns = [] { ASSERT_TRUE(test::waitUntil([n = 0]() mutable { return ++n > 40; })); };

  window.hide();
  turns();  // a frame asked for before hiding may still land
  int settled = view->paints;
  turns();
  EXPECT_EQ(view->paints, settled);

  renderContext::set(&window, {std::nullopt, true, std::nullopt, std::nullopt});
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return view->paints > settled; }));
  turns();
  settled = view->paints;
  turns();
  EXPECT_EQ(view->paints, settled);
}

// A leaving widget repaints itself until it has faded away, then says it is
// gone once and asks for no more frames; under reduce motion or hidden it is
// gone at once without a frame.
TEST(SweepMotion, LeavingAsksForFramesOnlyUntilItIsGone) {
  QWidget window;
  auto* view = new Counting<QWidget>;
  (new QVBoxLayout(&window))->addWidget(view);
  window.resize(300, 300);
  window.show();
  const auto turns = [] { ASSERT_TRUE(test::waitUntil([n = 0]() mutable { return ++n > 40; })); };
  turns();

  auto* effect = new BMEntryEffect(1, view);
  view->setGraphicsEffect(effect);
  int gone = 0;
  const int before = view->paints;
  effect->leave([&] { ++gone; });
  effect->leave([&] { ++gone; });  // one leaving at a time
  EXPECT_TRUE(effect->isLeaving());
  ASSERT_TRUE(test::waitUntil([&] { return gone > 0; }));
  EXPECT_GT(view->paints, before + 1);
  turns();
  const int settled = view->paints;
  turns();
  EXPECT_EQ(view->paints, settled);
  EXPECT_EQ(gone, 1);

  for (bool reduceMotion : {true, false}) {
    auto* still = new BMEntryEffect(1, view);
    view->setGraphicsEffect(still);  // replaces (and deletes) the earlier one
    if (reduceMotion)
      renderContext::set(&window, {std::nullopt, true, std::nullopt, std::nullopt});
    else
      window.hide();
    gone = 0;
    const int paints = view->paints;
    still->leave([&] { ++gone; });
    turns();
    EXPECT_EQ(gone, 1) << reduceMotion;
    EXPECT_LE(view->paints, paints + 1) << reduceMotion;
  }
}

// An entry at rest at full opacity takes its effect off the widget (an
// effect draws through an offscreen picture on every paint); a dimmed cell
// keeps it, and so does one still entering.
TEST(SweepMotion, AnEntryAtRestAtFullOpacityTakesItsEffectOff) {
  for (bool reduceMotion : {false, true}) {
    QWidget window;
    if (reduceMotion) renderContext::set(&window, {std::nullopt, true, std::nullopt, std::nullopt});
    auto* cell = new QWidget;
    auto* dimmed = new QWidget;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(cell);
    column->addWidget(dimmed);
    window.resize(300, 300);
    window.show();
    auto* entry = new BMEntryEffect(1, cell);
    cell->setGraphicsEffect(entry);
    auto* dim = new BMEntryEffect(0.85, dimmed);
    dimmed->setGraphicsEffect(dim);
    entry->enter(0);
    dim->enter(0);
    if (!reduceMotion) {
      EXPECT_EQ(cell->graphicsEffect(), entry);
    }
    ASSERT_TRUE(test::waitUntil([&] { return cell->graphicsEffect() == nullptr; })) << reduceMotion;
    ASSERT_TRUE(test::waitUntil([n = 0]() mutable { return ++n > 20; }));
    EXPECT_EQ(dimmed->graphicsEffect(), dim) << reduceMotion;
  }
}

// Taking a widget away deletes it at once; its picture leaves in its place
// and is gone afterwards. Under reduce motion no picture stays behind.
TEST(SweepMotion, ATakenAwayWidgetLeavesAsAPictureThatGoesAway) {
  for (bool reduceMotion : {false, true}) {
    QWidget window;
    if (reduceMotion) renderContext::set(&window, {std::nullopt, true, std::nullopt, std::nullopt});
    auto* cell = new QWidget(&window);
    cell->setGeometry(10, 20, 120, 80);
    window.resize(300, 300);
    window.show();
    QPointer<QWidget> guard(cell);
    BMEntryEffect::takeAway(cell);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    const QList<QWidget*> left = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (reduceMotion) {
      EXPECT_TRUE(left.isEmpty());
      continue;
    }
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.front()->geometry(), QRect(10, 20, 120, 80));
    EXPECT_TRUE(left.front()->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* effect = qobject_cast<BMEntryEffect*>(left.front()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isLeaving());
    ASSERT_TRUE(test::waitUntil([&] { return window.findChildren<QWidget*>().isEmpty(); }));
  }
}

TEST(SweepMotion, ArcAndShimmerRepaintOnlyWhileShownAndMoving) {
  expectFramesOnlyWhileShownAndMoving<BMScanArc>();
  expectFramesOnlyWhileShownAndMoving<BMReadingShimmer>();
}

}  // namespace
}  // namespace bm
