#pragma once

#include <functional>

// The general hops to the main thread live with the vault's Qt code.
#include "vault/qt/MainThread.h"

namespace bm {

// The cleaning service's main-thread runner: runs `step` (the exclusions
// check, the move, the journal append) on the Qt main thread and waits for
// it; inline when already there. Once the application is quitting, a step
// that has not started yet never runs: the call throws
// CleaningError::cancelled instead of waiting for an event loop that is gone.
void runCleaningStepOnMainThread(const std::function<void()>& step);

// Lets waiting workers notice that the application is quitting. Called by
// every wait too; call it early (the default service factory does) so that
// a quit before the first wait is noticed as well.
void watchApplicationQuit();

}  // namespace bm
