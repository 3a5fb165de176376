#pragma once

#include <functional>
#include <stdexcept>

namespace bm {

// Hops of the logic to the app's main thread (where the journal, the work
// center and the models live), for the logic's injected runners.

// Queues `task` on the main thread and returns at once; dropped when there
// is no application object.
void postToMainThread(std::function<void()> task);

// The application is quitting and a task handed to runOnMainThreadAndWait had
// not started: it never will.
class MainThreadGone : public std::runtime_error {
 public:
  MainThreadGone() : std::runtime_error("The application is quitting") {}
};

// Runs `task` on the main thread and waits for it; at once when called there
// or when there is no application object. Exceptions of `task` reach the
// caller. Once the application is quitting, a task that has not started
// never runs and the call throws MainThreadGone instead of waiting for an
// event loop that is gone.
void runOnMainThreadAndWait(const std::function<void()>& task);

// Lets waiting workers notice that the application is quitting. Every wait
// calls it too; call it early so that a quit before the first wait counts.
void watchApplicationQuit();

}  // namespace bm
