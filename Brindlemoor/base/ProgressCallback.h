#pragma once

#include <functional>
#include <memory>

#include "base/ProgressEvent.h"

namespace bm {

class CoreCancellationState;

// How a long file-system job talks to whoever started it: it reports events
// and asks, between items, whether to stop. Both are called from worker
// threads, concurrently; implementations must be thread-safe and must not
// block (isCancelled is on the hot path).
class ProgressCallback {
 public:
  virtual ~ProgressCallback() = default;
  virtual void report(const ProgressEvent& event) = 0;
  virtual bool isCancelled() = 0;
};

// The one implementation: two closures, fixed at creation.
class ClosureProgressCallback final : public ProgressCallback {
 public:
  using Handler = std::function<void(const ProgressEvent&)>;
  using CancelledProvider = std::function<bool()>;

  ClosureProgressCallback(Handler handler, CancelledProvider cancelledProvider)
      : handler_(std::move(handler)), cancelledProvider_(std::move(cancelledProvider)) {}

  void report(const ProgressEvent& event) override { handler_(event); }
  bool isCancelled() override { return cancelledProvider_(); }

  // Forwards events only while `state` is not cancelled and answers
  // cancellation from it. `state` must outlive the callback.
  static std::shared_ptr<ClosureProgressCallback> stopAware(CoreCancellationState& state, Handler handler);

 private:
  Handler handler_;
  CancelledProvider cancelledProvider_;
};

}  // namespace bm
