#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/BMHeroLoop.h"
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

}  // namespace
}  // namespace bm
