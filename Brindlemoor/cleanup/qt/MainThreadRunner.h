#pragma once

#include <functional>

namespace bm {

// Runs `step` on the Qt main thread and waits for it; inline when already
// there. The cleaning service's main-thread steps (exclusions check, move,
// journal append) go through it. Once the application is quitting, a step
// that has not started yet never runs: the call throws
// CleaningError::cancelled instead of waiting for an event loop that is gone.
void runOnMainThreadAndWait(const std::function<void()>& step);

// Lets waiting workers notice that the application is quitting. Called by
// every wait too; call it early (the default service factory does) so that
// a quit before the first wait is noticed as well.
void watchApplicationQuit();

}  // namespace bm
