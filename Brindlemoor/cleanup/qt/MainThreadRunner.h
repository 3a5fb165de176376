#pragma once

#include <functional>

namespace bm {

// Runs `step` on the Qt main thread and waits for it; inline when already
// there. The cleaning service's main-thread steps (exclusions check, move,
// journal append) go through it.
void runOnMainThreadAndWait(const std::function<void()>& step);

}  // namespace bm
