#pragma once

#include <functional>

#include "platform/qt/MainThread.h"

namespace bm {

// The cleaning service's main-thread runner: runs `step` (the exclusions
// check, the move, the journal append) on the Qt main thread and waits for
// it. Once the application is quitting, a step that has not started yet
// never runs: the call throws CleaningError::cancelled.
void runCleaningStepOnMainThread(const std::function<void()>& step);

}  // namespace bm
