/*
 * Waits for a main-thread step and turns MainThreadGone into a cancellation, catching nothing
 * else.
 */
#include "cleanup/qt/MainThreadRunner.h"

#include "cleanup/CleaningError.h"

namespace bm {

void runCleaningStepOnMainThread(const std::function<void()>& step) {
  try {
    runOnMainThreadAndWait(step);
  } catch (const MainThreadGone&) {
    throw CleaningError::cancelled();
  }
}

}  // namespace bm
