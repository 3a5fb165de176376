#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMHeroLoop.h"
#include "kit/BMPalette.h"
#include "kit/IllustrationMotion.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

class CountingHero : public BMHeroLoop {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    BMHeroLoop::paintEvent(event);
  }
};

// The illustration alone in an active window.
struct ShownHero {
  QWidget window;
  CountingHero* hero = new CountingHero;

  ShownHero() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(hero);
    window.resize(432, 243);
    window.show();
    window.activateWindow();
  }
};

TEST(HeroLoop, ResumesWhenItsWindowBecomesActiveAgain) {
  ShownHero shown;
  QWidget& window = shown.window;
  CountingHero* hero = shown.hero;
  ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow() && hero->paints > 2; }));

  QWidget other;
  other.resize(50, 50);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(test::waitUntil([&] { return other.isActiveWindow(); }));
  hero->repaint();  // drawn while inactive: the loop pauses
  hero->paints = 0;

  window.activateWindow();
  ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
  EXPECT_TRUE(test::waitUntil([&] { return hero->paints > 2; }));
}

TEST(HeroLoop, StopsTickingWhileHidden) {
  ShownHero shown;
  QWidget& window = shown.window;
  CountingHero* hero = shown.hero;
  auto* ticker = hero->findChild<QTimer*>();
  ASSERT_NE(ticker, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return ticker->isActive(); }));
  window.hide();
  EXPECT_FALSE(ticker->isActive());
}

QImage heroFrame(double time, HeroCanvas::StillCache& cache) {
  QImage image(432, 243, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  HeroCanvas::paint(painter, image.size(), time, &cache);
  return image;
}

int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return largest;
}

// A frame draws again only where the lens was and is and where a stop lights
// up; laid over the frame before, it gives the same picture as drawing the
// whole frame, on every leg of the loop, travelling and resting.
TEST(HeroLoop, EachFrameRedrawsOnlyWhatChanged) {
  HeroCanvas::StillCache cache;
  const double tick = 1.0 / 30;
  const QSizeF size(432, 243);
  for (double time = 0.2; time < 17; time += 0.85) {
    QImage shown = heroFrame(time, cache);
    const QRegion area = HeroCanvas::changedArea(size, time, time + tick);
    {
      QPainter painter(&shown);
      painter.setClipRegion(area);
      HeroCanvas::paint(painter, size, time + tick, &cache);
    }
    // Gradients round a little differently where a span starts at the
    // region's edge; a trail left behind would differ by far more.
    EXPECT_LE(largestDifference(shown, heroFrame(time + tick, cache)), 3) << time;
    // Far less than the whole picture.
    const QRect bounds = area.boundingRect();
    EXPECT_LT(bounds.width() * bounds.height(), 432 * 243 * 3 / 4) << time;
  }
}

// What the view shows is the canvas at the clock's time, frame after frame,
// though each frame draws only what changed.
TEST(HeroLoop, ShowsTheCanvasAtTheClocksTime) {
  double clock = 100 * BMHeroLoop::kLoopSeconds + 2.5;
  BMFrameClock::shared().setTimeSource([&clock] { return clock; });
  ShownHero shown;
  CountingHero* hero = shown.hero;
  shown.window.layout()->setContentsMargins(0, 0, 0, 0);
  hero->setFixedSize(432, 243);
  ASSERT_TRUE(test::waitUntil([&] { return shown.window.isActiveWindow() && hero->paints > 0; }));
  HeroCanvas::StillCache cache;
  for (int frame = 0; frame < 12; ++frame) {
    const int before = hero->paints;
    clock += 0.3;  // travelling and resting
    ASSERT_TRUE(test::waitUntil([&] { return hero->paints > before; })) << frame;
    // A paint the last frame left queued may come before the next tick
    // reads the clock (a busy machine spaces them out): the view shows the
    // clock's time by the tick after, or never.
    const QImage wanted = heroFrame(clock, cache);
    QImage shownFrame;
    EXPECT_TRUE(test::waitUntil(
        [&] {
          shownFrame = hero->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
          return largestDifference(shownFrame, wanted) <= 3;
        },
        std::chrono::seconds(5)))
        << frame << ": " << largestDifference(shownFrame, wanted);
  }
  BMFrameClock::shared().setTimeSource(nullptr);
}

// The loop plays once in each showing and rests on the still frame: a
// welcome left on screen stops painting. Shown again, it plays again.
TEST(HeroLoop, PlaysOnceThenRestsOnTheStillFrame) {
  double clock = 1000;
  BMFrameClock::shared().setTimeSource([&clock] { return clock; });
  ShownHero shown;
  CountingHero* hero = shown.hero;
  auto* ticker = hero->findChild<QTimer*>();
  ASSERT_TRUE(test::waitUntil([&] { return ticker->isActive(); }));
  const double restAt = BMHeroLoop::restingTime(1000 + BMHeroLoop::kLoopSeconds);
  EXPECT_GE(restAt - 1000, BMHeroLoop::kLoopSeconds);
  EXPECT_LT(restAt - 1000, 2 * BMHeroLoop::kLoopSeconds);
  EXPECT_FALSE(hero->isResting());

  clock = restAt - 1;  // still playing
  const int before = hero->paints;
  ASSERT_TRUE(test::waitUntil([&] { return hero->paints > before + 1; }));
  EXPECT_FALSE(hero->isResting());
  clock = restAt + 0.5;
  ASSERT_TRUE(test::waitUntil([&] { return hero->isResting() && !ticker->isActive(); }));
  QApplication::processEvents();
  const int rested = hero->paints;
  clock = restAt + 30;
  hero->update();  // an exposure paints the resting frame and starts nothing
  ASSERT_TRUE(test::waitUntil([&] { return hero->paints > rested; }));
  EXPECT_FALSE(ticker->isActive());

  hero->hide();
  hero->show();
  EXPECT_FALSE(hero->isResting());
  EXPECT_TRUE(test::waitUntil([&] { return ticker->isActive(); }));
  BMFrameClock::shared().setTimeSource(nullptr);
}

// The still frame ends the loop without a jump: its pose is the loop's at
// the resting moment.
TEST(HeroLoop, TheRestingMomentShowsTheStillFramesPose) {
  for (double from : {0.0, 3.3, 9.45, 10.0, 12345.6}) {
    const double rest = BMHeroLoop::restingTime(from);
    EXPECT_GE(rest, from);
    EXPECT_LT(rest - from, BMHeroLoop::kLoopSeconds + 1e-9);
    const LensPose a = heroLensPose(rest), b = heroLensPose(kHeroStillTime);
    EXPECT_NEAR(a.x, b.x, 1e-6) << from;
    EXPECT_NEAR(a.y, b.y, 1e-6) << from;
    EXPECT_NEAR(a.focus, b.focus, 1e-6) << from;
    EXPECT_EQ(a.stop, b.stop) << from;
  }
}

// The Trash of the after-reclaim moment, still, on the window's ground: the
// rim around its mouth is a subtle edge in both schemes, never a bright band
// on the dark ground.
TEST(FallView, TheTrashRimIsASubtleEdgeInBothSchemes) {
  for (BMScheme scheme : {BMScheme::light, BMScheme::dark}) {
    BMFallView view(false, 0);
    renderContext::set(&view, {scheme, true, false, true});
    view.resize(300, 480);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(BMPalette::canvas().resolve(scheme));
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (const QByteArray dir = qgetenv("BM_TEST_SNAPSHOT_DIR"); !dir.isEmpty())
      image.save(QString::fromLocal8Bit(dir) + (scheme == BMScheme::dark ? "/fall-dark.png" : "/fall-light.png"));

    // The artwork (100 × 112) fitted into 0.78 of the width, resting on the
    // bottom; its rim runs from x 4 to 96 at y 12 to 26, the mouth from x 10.
    const double scale = std::min(0.78 * 300 / 100, 480.0 / 112);
    const QPointF origin(150 - 50 * scale, 480 - 112 * scale);
    auto at = [&](double x, double y) { return image.pixel((origin + QPointF(x, y) * scale).toPoint()); };
    const QRgb rim = at(7, 19), beside = at(1, 19), mouth = at(50, 19);
    const std::string name = scheme == BMScheme::dark ? "dark" : "light";
    auto distance = [](QRgb a, QRgb b) {
      return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    EXPECT_LE(distance(rim, beside), 24) << name;
    // The mouth still stands out from the rim.
    EXPECT_GE(distance(rim, mouth), 40) << name;
  }
}

}  // namespace
}  // namespace bm
