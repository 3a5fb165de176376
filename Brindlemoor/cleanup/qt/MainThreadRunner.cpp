#include "cleanup/qt/MainThreadRunner.h"

#include <QCoreApplication>
#include <QThread>

namespace bm {

void runOnMainThreadAndWait(const std::function<void()>& step) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    step();
    return;
  }
  QMetaObject::invokeMethod(app, step, Qt::BlockingQueuedConnection);
}

}  // namespace bm
