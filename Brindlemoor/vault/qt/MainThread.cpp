/*
 * Sends work to the application object's thread through Qt's event queue, with or without waiting.
 */
#include "vault/qt/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace bm {

void postToMainThread(std::function<void()> task) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void runOnMainThreadAndWait(const std::function<void()>& task) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the current thread would deadlock, so the task runs directly.
  if (QThread::currentThread() == app->thread()) {
    task();
    return;
  }
  QMetaObject::invokeMethod(
      app, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

}  // namespace bm
