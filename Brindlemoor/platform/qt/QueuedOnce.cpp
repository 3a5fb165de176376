/*
 * Folds repeated requests into one queued call, with queued_ as the only record of pending work.
 */
#include "platform/qt/QueuedOnce.h"

#include <QMetaObject>
#include <utility>

namespace bm {

QueuedOnce::QueuedOnce(QObject* owner, std::function<void()> task) : owner_(owner), task_(std::move(task)) {}

void QueuedOnce::request() {
  if (queued_) return;
  queued_ = true;
  QMetaObject::invokeMethod(
      owner_,
      [this] {
        // False after cancel(), or when an earlier call did the work: request, cancel, request
        // posts two calls, and the second stops here.
        if (!queued_) return;
        queued_ = false;
        task_();
      },
      Qt::QueuedConnection);
}

}  // namespace bm
