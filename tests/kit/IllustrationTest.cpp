#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "kit/BMHeroLoop.h"

namespace bm {
namespace {

// Runs the event loop until `done` holds or ten seconds have passed (a loaded machine paints slowly).
bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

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
  ASSERT_TRUE(waitFor([&] { return window.isActiveWindow() && hero->paints > 2; }));

  QWidget other;
  other.resize(50, 50);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(waitFor([&] { return other.isActiveWindow(); }));
  hero->repaint();  // drawn while inactive: the loop pauses
  hero->paints = 0;

  window.activateWindow();
  ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }));
  EXPECT_TRUE(waitFor([&] { return hero->paints > 2; }));
}

TEST(HeroLoop, StopsTickingWhileHidden) {
  ShownHero shown;
  QWidget& window = shown.window;
  CountingHero* hero = shown.hero;
  auto* ticker = hero->findChild<QTimer*>();
  ASSERT_NE(ticker, nullptr);
  ASSERT_TRUE(waitFor([&] { return ticker->isActive(); }));
  window.hide();
  EXPECT_FALSE(ticker->isActive());
}

}  // namespace
}  // namespace bm
