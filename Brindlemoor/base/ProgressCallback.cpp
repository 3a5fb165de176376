/*
 * Ties a progress handler to a cancellation state, so that events stop reaching it once the state
 * is cancelled.
 */
#include "base/ProgressCallback.h"

#include "base/CoreCancellationState.h"

namespace bm {

std::shared_ptr<ClosureProgressCallback> ClosureProgressCallback::stopAware(CoreCancellationState& state,
                                                                            Handler handler) {
  // The callback keeps this pointer, so the state must outlive it.
  CoreCancellationState* s = &state;
  return std::make_shared<ClosureProgressCallback>(
      [s, handler = std::move(handler)](const ProgressEvent& event) {
        if (!s->isCancelled()) handler(event);
      },
      [s] { return s->isCancelled(); });
}

}  // namespace bm
