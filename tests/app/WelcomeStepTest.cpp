#include <gtest/gtest.h>

#include <QApplication>
#include <QMap>
#include <QVBoxLayout>

#include "app/onboarding/WelcomeStep.h"
#include "kit/BMFrameClock.h"
#include "kit/BMHeroLoop.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

// Counts the paints each kind of widget gets.
class PaintCounter : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int of(const char* className) const { return paints_.value(className); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_[watched->metaObject()->className()];
    return false;
  }

 private:
  QMap<QString, int> paints_;
};

// While the illustration plays, each frame draws the illustration alone: the
// hairline over its card and the shadow under it stay as they are.
TEST(WelcomeStepTest, TheIllustrationRedrawsItselfAlone) {
  // The lens resting on its third stop, well inside the picture.
  double clock = 100 * BMHeroLoop::kLoopSeconds + 8.8;
  BMFrameClock::shared().setTimeSource([&clock] { return clock; });
  PaintCounter counter;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new OnbWelcomeStep);
  window.resize(960, 660);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow() && counter.of("bm::BMHeroLoop") > 0; }));
  QApplication::processEvents();
  const int edge = counter.of("bm::BMOverlay"), shadow = counter.of("bm::BMShadowUnderlay");
  EXPECT_GT(edge, 0);
  EXPECT_GT(shadow, 0);

  for (int frame = 0; frame < 20; ++frame) {
    const int before = counter.of("bm::BMHeroLoop");
    clock += 1.0 / 30;
    ASSERT_TRUE(test::waitUntil([&] { return counter.of("bm::BMHeroLoop") > before; })) << frame;
  }
  EXPECT_EQ(counter.of("bm::BMOverlay"), edge);
  EXPECT_EQ(counter.of("bm::BMShadowUnderlay"), shadow);
  BMFrameClock::shared().setTimeSource(nullptr);
}

}  // namespace
}  // namespace bm
