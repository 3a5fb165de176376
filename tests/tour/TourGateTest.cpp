#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/WaitUntil.h"
#include "tour/TourHolds.h"

namespace bm {
namespace {

// Work held at a gate goes on when the gate opens, or when its own stop is
// asked for; the gate counts who waits.
TEST(TourGateTest, HoldsUntilOpenedOrStopped) {
  TourGate gate;
  std::atomic<int> passed = 0;
  std::stop_source stopped;
  std::jthread held([&] {
    gate.wait({});
    ++passed;
  });
  std::jthread stoppable([&] {
    gate.wait(stopped.get_token());
    ++passed;
  });
  // A failed check below must not leave the threads waiting forever.
  struct OpenAtEnd {
    TourGate& gate;
    ~OpenAtEnd() { gate.open(); }
  } openAtEnd{gate};
  ASSERT_TRUE(test::waitUntil([&] { return gate.waiting() == 2; }));
  EXPECT_EQ(passed, 0);

  stopped.request_stop();
  ASSERT_TRUE(test::waitUntil([&] { return passed == 1; }));
  EXPECT_EQ(gate.waiting(), 1);

  gate.open();
  ASSERT_TRUE(test::waitUntil([&] { return passed == 2; }));
  EXPECT_EQ(gate.waiting(), 0);
  gate.wait({});  // an open gate holds nobody
}

// A gate shut again holds the work that comes to it from then on, until it
// opens once more.
TEST(TourGateTest, AGateShutAgainHoldsNewWork) {
  TourGate gate;
  gate.open();
  gate.close();
  std::atomic<bool> passed = false;
  std::jthread held([&] {
    gate.wait({});
    passed = true;
  });
  // A failed check below must not leave the thread waiting forever.
  struct OpenAtEnd {
    TourGate& gate;
    ~OpenAtEnd() { gate.open(); }
  } openAtEnd{gate};
  ASSERT_TRUE(test::waitUntil([&] { return gate.waiting() == 1; }));
  EXPECT_FALSE(passed);
  gate.open();
  ASSERT_TRUE(test::waitUntil([&] { return passed.load(); }));
}

// Work handed over while the hold is on waits, unstarted, and starts in the
// order it came when the hold is let go; before and after, it goes straight
// to its runner.
TEST(TourGateTest, WorkHoldKeepsWorkUntilLetGo) {
  TourWorkHold hold;
  std::vector<std::string> ran;
  const TourWorkHold::Runner now = [](std::function<void()> work) { work(); };
  hold.submit(now, [&] { ran.push_back("before"); });
  EXPECT_EQ(ran, std::vector<std::string>{"before"});

  hold.hold();
  hold.submit(now, [&] { ran.push_back("first"); });
  hold.submit(now, [&] { ran.push_back("second"); });
  EXPECT_EQ(hold.waiting(), 2u);
  EXPECT_EQ(ran.size(), 1u);

  hold.release();
  EXPECT_EQ(hold.waiting(), 0u);
  EXPECT_EQ(ran, (std::vector<std::string>{"before", "first", "second"}));
  hold.submit(now, [&] { ran.push_back("after"); });
  EXPECT_EQ(ran.back(), "after");
}

}  // namespace
}  // namespace bm
