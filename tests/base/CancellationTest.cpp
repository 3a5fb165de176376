#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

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

}  // namespace
}  // namespace bm
