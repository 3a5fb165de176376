#pragma once

#include <QPointer>
#include <functional>
#include <stdexcept>
#include <utility>

namespace bm {

// The one hop from a worker to the main thread, where the models, the journal
// and the work center live.

namespace detail {
// Queues `task` on the main thread; dropped when there is no application.
void queueOnMainThread(std::function<void()> task);
}  // namespace detail

// Queues `task` on the main thread; it runs there only if `receiver` still
// exists by then, so a landing whose model is gone is dropped. Take the
// QPointer on the main thread, where the receiver lives, and carry it to the
// worker.
template <class Receiver, class Task>
void postToMainThread(const QPointer<Receiver>& receiver, Task&& task) {
  detail::queueOnMainThread([receiver, task = std::forward<Task>(task)]() mutable {
    if (receiver) task();
  });
}

// The application is quitting and a task handed to runOnMainThreadAndWait had
// not started: it never will.
class MainThreadGone : public std::runtime_error {
 public:
  MainThreadGone() : std::runtime_error("The application is quitting") {}
};

// For the logic's injected main-thread runners: runs `task` on the main
// thread and waits for it; at once when called there or when there is no
// application object. Exceptions of `task` reach the caller. Once the
// application is quitting, a task that has not started never runs and the
// call throws MainThreadGone instead of waiting for an event loop that is gone.
void runOnMainThreadAndWait(const std::function<void()>& task);

// Lets waiting workers notice that the application is quitting. Every wait
// calls it too; call it early so that a quit before the first wait counts.
void watchApplicationQuit();

}  // namespace bm
