#include "cleanup/qt/MainThreadRunner.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <mutex>

#include "cleanup/CleaningError.h"

namespace bm {
namespace {

std::atomic<bool> quitting{false};

// One posted step: either the main thread starts it or the waiting worker
// abandons it, never both.
struct PostedStep {
  enum State { pending, started, abandoned };
  std::atomic<int> state{pending};
  std::promise<void> done;
};

}  // namespace

void watchApplicationQuit() {
  static std::once_flag once;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  // connect is thread-safe; the signal comes on the main thread.
  std::call_once(once, [app] { QObject::connect(app, &QCoreApplication::aboutToQuit, [] { quitting.store(true); }); });
}

void runCleaningStepOnMainThread(const std::function<void()>& step) {
  watchApplicationQuit();
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    step();
    return;
  }
  auto posted = std::make_shared<PostedStep>();
  std::future<void> finished = posted->done.get_future();
  QMetaObject::invokeMethod(
      app,
      [posted, &step] {
        int expected = PostedStep::pending;
        if (!posted->state.compare_exchange_strong(expected, PostedStep::started)) return;
        try {
          step();
          posted->done.set_value();
        } catch (...) {
          posted->done.set_exception(std::current_exception());
        }
      },
      Qt::QueuedConnection);
  using namespace std::chrono_literals;
  while (finished.wait_for(20ms) == std::future_status::timeout) {
    if (!quitting.load()) continue;
    int expected = PostedStep::pending;
    if (posted->state.compare_exchange_strong(expected, PostedStep::abandoned)) throw CleaningError::cancelled();
  }
  finished.get();
}

}  // namespace bm
