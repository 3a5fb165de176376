#include "platform/qt/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <mutex>

namespace bm {
namespace {

std::atomic<bool> quitting{false};

// One posted task: either the main thread starts it or the waiting worker
// abandons it, never both.
struct PostedTask {
  enum State { pending, started, abandoned };
  std::atomic<int> state{pending};
  std::promise<void> done;
};

}  // namespace

void detail::queueOnMainThread(std::function<void()> task) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void watchApplicationQuit() {
  static std::once_flag once;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  // connect is thread-safe; the signal comes on the main thread.
  std::call_once(once, [app] { QObject::connect(app, &QCoreApplication::aboutToQuit, [] { quitting.store(true); }); });
}

void runOnMainThreadAndWait(const std::function<void()>& task) {
  watchApplicationQuit();
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    task();
    return;
  }
  auto posted = std::make_shared<PostedTask>();
  std::future<void> finished = posted->done.get_future();
  QMetaObject::invokeMethod(
      app,
      [posted, &task] {
        int expected = PostedTask::pending;
        if (!posted->state.compare_exchange_strong(expected, PostedTask::started)) return;
        try {
          task();
          posted->done.set_value();
        } catch (...) {
          posted->done.set_exception(std::current_exception());
        }
      },
      Qt::QueuedConnection);
  using namespace std::chrono_literals;
  while (finished.wait_for(20ms) == std::future_status::timeout) {
    if (!quitting.load()) continue;
    int expected = PostedTask::pending;
    if (posted->state.compare_exchange_strong(expected, PostedTask::abandoned)) throw MainThreadGone();
  }
  finished.get();
}

}  // namespace bm
