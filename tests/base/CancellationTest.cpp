#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/Cancellation.h"

namespace bm {
namespace {

using namespace std::chrono_literals;

TEST(CancellationTest, ThrowsTheCoresCancellationOnlyOnceStopped) {
  std::stop_source source;
  EXPECT_NO_THROW(throwIfStopped(source.get_token()));
  EXPECT_NO_THROW(throwIfStopped(std::stop_token{}));
  source.request_stop();
  try {
    throwIfStopped(source.get_token());
    FAIL() << "no throw";
  } catch (const CleanerError& e) {
    EXPECT_TRUE(isCancellation(e));
    EXPECT_STREQ(e.what(), "Operation cancelled");
  }
  EXPECT_FALSE(isCancellation(CleanerError::ioError("x")));
}

TEST(CancellationTest, ADeadlineStopEndsAtItsDeadlineOrWithTheOuterStop) {
  std::stop_source outer;
  const DeadlineStop passed(outer.get_token(), std::chrono::steady_clock::now() - 1s);
  EXPECT_TRUE(passed.token().stop_requested());

  const DeadlineStop distant(outer.get_token(), std::chrono::steady_clock::now() + 1h);
  EXPECT_FALSE(distant.token().stop_requested());
  outer.request_stop();
  EXPECT_TRUE(distant.token().stop_requested());

  // A deadline that comes while the work runs: awaited, never timed.
  const DeadlineStop soon(std::stop_token{}, std::chrono::steady_clock::now() + 20ms);
  std::mutex lock;
  std::condition_variable_any wake;
  std::unique_lock guard(lock);
  wake.wait(guard, soon.token(), [] { return false; });
  EXPECT_TRUE(soon.token().stop_requested());
}

// Many deadline stops share one timer: each stops at its own deadline, a
// later one added first does not hold back an earlier one, and one that is
// gone before its deadline is never touched.
TEST(CancellationTest, DeadlineStopsShareOneTimerAndEachEndsAtItsOwnDeadline) {
  const auto now = std::chrono::steady_clock::now();
  auto gone = std::make_unique<DeadlineStop>(std::stop_token{}, now + 10ms);
  const DeadlineStop late(std::stop_token{}, now + 1h);
  const DeadlineStop early(std::stop_token{}, now + 30ms);
  const DeadlineStop middle(std::stop_token{}, now + 40ms);
  gone.reset();
  std::mutex lock;
  std::condition_variable_any wake;
  std::unique_lock guard(lock);
  wake.wait(guard, middle.token(), [] { return false; });
  EXPECT_TRUE(early.token().stop_requested());
  EXPECT_FALSE(late.token().stop_requested());
}

// A stop's callbacks run on the timer's thread without its lock held: one
// may make a deadline stop and let it go, or end its own, and the timer
// still stops the next one at its deadline.
TEST(CancellationTest, AStopsCallbacksMayAddAndRemoveDeadlineStops) {
  auto first = std::make_unique<DeadlineStop>(std::stop_token{}, std::chrono::steady_clock::now() + 20ms);
  std::mutex lock;
  std::condition_variable_any changed;
  std::optional<DeadlineStop> next;
  std::stop_callback onFirst(first->token(), [&] {
    { const DeadlineStop distant(std::stop_token{}, std::chrono::steady_clock::now() + 1h); }
    first.reset();
    std::lock_guard guard(lock);
    next.emplace(std::stop_token{}, std::chrono::steady_clock::now() + 10ms);
    changed.notify_all();
  });
  std::unique_lock guard(lock);
  changed.wait(guard, [&] { return next.has_value(); });
  changed.wait(guard, next->token(), [] { return false; });
  EXPECT_TRUE(next->token().stop_requested());
}

// A deadline stop let go while the timer runs its callbacks is let go once
// they have returned.
TEST(CancellationTest, LettingGoOfAStopWaitsForItsCallbacksUnderWay) {
  auto limited = std::make_unique<DeadlineStop>(std::stop_token{}, std::chrono::steady_clock::now() + 20ms);
  std::mutex lock;
  std::condition_variable changed;
  bool running = false;
  bool removing = false;
  bool release = false;
  std::atomic<bool> returned{false};
  const std::thread::id test = std::this_thread::get_id();
  std::stop_callback onStop(limited->token(), [&] {
    std::unique_lock guard(lock);
    running = true;
    changed.notify_all();
    // Held until the stop is being let go of (unless its time was up before
    // the callback came, which then runs here at once).
    if (std::this_thread::get_id() != test) changed.wait(guard, [&] { return release; });
    guard.unlock();
    returned = true;
  });
  std::unique_lock guard(lock);
  changed.wait(guard, [&] { return running; });
  guard.unlock();
  bool returnedFirst = false;
  std::thread remover([&] {
    {
      std::lock_guard announce(lock);
      removing = true;
      changed.notify_all();
    }
    limited.reset();
    returnedFirst = returned;
  });
  guard.lock();
  changed.wait(guard, [&] { return removing; });
  release = true;
  changed.notify_all();
  guard.unlock();
  remover.join();
  EXPECT_TRUE(returnedFirst);
}

}  // namespace
}  // namespace bm
