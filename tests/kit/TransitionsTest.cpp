#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <string>
#include <vector>

#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMToggle.h"
#include "kit/BMTransitions.h"
#include "support/WaitUntil.h"
#include "support/WidgetInput.h"

namespace bm {
namespace {

// The frame clock at a time the test moves by hand.
struct HandClock {
  double now = 2000;
  HandClock() {
    BMFrameClock::shared().setTimeSource([this] { return now; });
  }
  ~HandClock() { BMFrameClock::shared().setTimeSource(nullptr); }
};

void turns() {
  ASSERT_TRUE(test::waitUntil([n = 0]() mutable { return ++n > 40; }));
}

template <typename Base>
class Counting : public Base {
 public:
  using Base::Base;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    Base::paintEvent(event);
  }
};

QWidget* block(int height) {
  auto* widget = new QWidget;
  widget->setFixedHeight(height);
  return widget;
}

// Work for the next tick runs once per owner however often it is asked for,
// the latest request winning; a gone owner's work is dropped.
TEST(FrameClock, RunsTheLatestWorkOfEachOwnerOnceOnTheNextTick) {
  QWidget window;
  window.resize(100, 100);
  auto* owner = new Counting<QWidget>(&window);
  owner->resize(50, 50);
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return owner->paints > 0; }));
  turns();
  std::vector<std::string> order;
  auto* gone = new QObject;
  for (int i = 0; i < 5; ++i)
    BMFrameClock::shared().callOnNextTick(owner, [&order, owner, i] {
      order.push_back("work " + std::to_string(i) + " after " + std::to_string(owner->paints) + " paints");
      BMFrameClock::shared().requestFrame(owner);
    });
  BMFrameClock::shared().callOnNextTick(gone, [&order] { order.push_back("gone"); });
  delete gone;
  const int paintsBefore = owner->paints;
  ASSERT_TRUE(test::waitUntil([&] { return owner->paints > paintsBefore; }));
  turns();
  EXPECT_EQ(order, std::vector<std::string>{"work 4 after " + std::to_string(paintsBefore) + " paints"});
}

// A change shows at once underneath; the old look fades over it on the frame
// clock, and once the blend is over nothing asks for frames.
TEST(CrossFadeBox, BlendsOnTheClockThenRestsAndJumpsUnderReduceMotion) {
  HandClock clock;
  QWidget window;
  auto* content = block(40);
  auto* box = new Counting<BMCrossFadeBox>(content);
  (new QVBoxLayout(&window))->addWidget(box);
  window.resize(200, 80);
  window.show();
  turns();

  bool applied = false;
  box->change([&] { applied = true; }, BMMotion::quick(), 0.96);
  EXPECT_TRUE(applied);
  EXPECT_TRUE(box->isBlending());
  EXPECT_NE(content->graphicsEffect(), nullptr);
  clock.now += 0.1;
  EXPECT_GT(box->progress(), 0);
  EXPECT_LT(box->progress(), 1);
  const int before = box->paints;
  ASSERT_TRUE(test::waitUntil([&] { return box->paints > before + 2; }));
  clock.now += 0.2;
  ASSERT_TRUE(test::waitUntil([&] { return content->graphicsEffect() == nullptr; }));
  turns();
  const int settled = box->paints;
  turns();
  EXPECT_EQ(box->paints, settled);

  renderContext::set(&window, {std::nullopt, true, std::nullopt, std::nullopt});
  applied = false;
  box->change([&] { applied = true; });
  EXPECT_TRUE(applied);
  EXPECT_FALSE(box->isBlending());
  EXPECT_EQ(content->graphicsEffect(), nullptr);
}

// The box's height eases between none and its content's, moving the layout
// with it; closed, it hides and says so once; under reduce motion it jumps.
TEST(RevealBox, EasesItsHeightThenRestsAndJumpsUnderReduceMotion) {
  HandClock clock;
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  auto* box = new Counting<BMRevealBox>;
  int closed = 0;
  box->setOnClosed([&] { ++closed; });
  box->setContent(block(80), false);
  column->addWidget(box);
  column->addStretch(1);
  window.resize(200, 200);
  window.show();
  turns();
  EXPECT_FALSE(box->isVisible());

  box->setOpen(true);
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->isMoving());
  clock.now += 0.08;
  ASSERT_TRUE(test::waitUntil([&] { return box->height() > 1; }));
  EXPECT_LT(box->height(), 80);
  clock.now += 0.2;
  ASSERT_TRUE(test::waitUntil([&] { return box->height() == 80; }));
  turns();
  int settled = box->paints;
  turns();
  EXPECT_EQ(box->paints, settled);

  box->setOpen(false);
  EXPECT_TRUE(box->isVisible());  // it closes over time
  clock.now += 0.3;
  ASSERT_TRUE(test::waitUntil([&] { return !box->isVisible(); }));
  turns();
  EXPECT_EQ(closed, 1);

  renderContext::set(&window, {std::nullopt, true, std::nullopt, std::nullopt});
  box->setOpen(true);
  EXPECT_FALSE(box->isMoving());
  ASSERT_TRUE(test::waitUntil([&] { return box->height() == 80; }));
  box->setOpen(false);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(closed, 2);
}

// The settings switch slides its knob over 0.2 s, then asks for no more
// frames; under reduce motion it jumps.
TEST(Switch, EasesOnTheClockThenRestsAndJumpsUnderReduceMotion) {
  HandClock clock;
  QWidget window;
  auto* toggle = new Counting<BMSwitch>(false);
  (new QVBoxLayout(&window))->addWidget(toggle);
  window.show();
  turns();

  toggle->click();
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_DOUBLE_EQ(toggle->knobPosition(), 0);
  clock.now += 0.1;
  EXPECT_GT(toggle->knobPosition(), 0);
  EXPECT_LT(toggle->knobPosition(), 1);
  clock.now += 0.15;
  EXPECT_DOUBLE_EQ(toggle->knobPosition(), 1);
  turns();
  const int settled = toggle->paints;
  turns();
  EXPECT_EQ(toggle->paints, settled);

  renderContext::set(&window, {std::nullopt, true, std::nullopt, std::nullopt});
  toggle->click();
  EXPECT_FALSE(toggle->isMoving());
  EXPECT_DOUBLE_EQ(toggle->knobPosition(), 0);
}

// A mouse click (which skips checkStateSet) moves the knob to the state the
// click leaves, also when a handler takes the change back with signals
// blocked, as the login-item switch does when the desktop refuses.
TEST(Switch, AMouseClickMovesTheKnobToTheStateItLeaves) {
  QWidget window;
  auto* plain = new BMSwitch(false);
  auto* refused = new BMSwitch(false);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(plain);
  layout->addWidget(refused);
  window.show();
  renderContext::set(&window, {std::nullopt, true, std::nullopt, std::nullopt});
  QObject::connect(refused, &BMSwitch::toggled, refused, [refused] {
    QSignalBlocker quiet(refused);
    refused->setChecked(false);
  });

  test::clickAt(plain, plain->rect().center());
  test::clickAt(refused, refused->rect().center());
  EXPECT_TRUE(plain->isChecked());
  EXPECT_DOUBLE_EQ(plain->knobPosition(), 1);
  EXPECT_FALSE(refused->isChecked());
  EXPECT_DOUBLE_EQ(refused->knobPosition(), 0);

  test::clickAt(plain, plain->rect().center());
  EXPECT_DOUBLE_EQ(plain->knobPosition(), 0);
}

}  // namespace
}  // namespace bm
