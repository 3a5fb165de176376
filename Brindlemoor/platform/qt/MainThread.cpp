/*
 * Puts a task in the application object's event queue, so it runs later even when queued from the
 * main thread.
 */
#include "platform/qt/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace bm {

void detail::queueOnMainThread(std::function<void()> task) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace bm
