#pragma once

#include <QPointer>
#include <functional>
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

}  // namespace bm
