#include "base/Cancellation.h"

namespace bm {

DeadlineStop::DeadlineStop(const std::stop_token& outer, std::chrono::steady_clock::time_point deadline)
    : nested_(outer) {
  if (std::chrono::steady_clock::now() >= deadline) {
    nested_.requestStop();
    return;
  }
  timer_ = std::jthread([this, deadline](std::stop_token ended) {
    std::unique_lock guard(lock_);
    // Wakes for the deadline, or early when this stop goes away.
    wake_.wait_until(guard, ended, deadline, [] { return false; });
    if (!ended.stop_requested()) nested_.requestStop();
  });
}

DeadlineStop::~DeadlineStop() {
  if (timer_.joinable()) {
    timer_.request_stop();
    timer_.join();
  }
}

}  // namespace bm
