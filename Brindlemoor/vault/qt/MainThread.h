#pragma once

#include <functional>

namespace bm {

// Hops of the logic to the app's main thread (where the journal, the work
// center and the models live), for the logic's injected runners: the vault
// move's `onMain`, the journal's background-write outcomes.

// Queues `task` on the main thread and returns at once.
void postToMainThread(std::function<void()> task);

// Runs `task` on the main thread and waits for it; at once when called there.
void runOnMainThreadAndWait(const std::function<void()>& task);

}  // namespace bm
