#pragma once

#include <functional>
#include <memory>
#include <stop_token>

#include "base/ProgressEvent.h"

namespace bm {

// How a long file-system job talks to whoever started it: it reports events
// and asks, between items, whether to stop. Both are called from worker
// threads, concurrently; `report` must be thread-safe and must not block.
// The stop is the run's stop token (base/Cancellation.h).
class ProgressCallback {
 public:
  explicit ProgressCallback(std::stop_token stop = {}) : stop_(std::move(stop)) {}
  virtual ~ProgressCallback() = default;
  virtual void report(const ProgressEvent& event) = 0;

  bool isCancelled() const { return stop_.stop_requested(); }
  const std::stop_token& stopToken() const { return stop_; }

 private:
  std::stop_token stop_;
};

// The one implementation: an event handler and the run's stop token.
class ClosureProgressCallback final : public ProgressCallback {
 public:
  using Handler = std::function<void(const ProgressEvent&)>;

  explicit ClosureProgressCallback(Handler handler, std::stop_token stop = {}, bool quietOnceStopped = false)
      : ProgressCallback(std::move(stop)), handler_(std::move(handler)), quietOnceStopped_(quietOnceStopped) {}

  void report(const ProgressEvent& event) override {
    if (handler_ && !(quietOnceStopped_ && isCancelled())) handler_(event);
  }

  // Forwards events only until `stop` is requested.
  static std::shared_ptr<ClosureProgressCallback> stopAware(std::stop_token stop, Handler handler) {
    return std::make_shared<ClosureProgressCallback>(std::move(handler), std::move(stop), true);
  }

 private:
  Handler handler_;
  bool quietOnceStopped_;
};

}  // namespace bm
