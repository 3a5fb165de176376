#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/qt/MainThread.h"

namespace bm {

// Runs review work off the main thread and hands its result back to the
// main thread for as long as the receiver lives and the run is current: a
// newer run or a stop makes an older result go unheard.
class ReviewJobs {
 public:
  using Cancelled = std::shared_ptr<std::atomic<bool>>;

  // Starts `work` (given its own stop flag) on a worker; `deliver` runs on
  // the main thread with the result unless `receiver` is gone or a newer
  // run started. Returns the run's generation.
  template <typename Result>
  uint64_t start(QObject* receiver, std::function<Result(const Cancelled&)> work, std::function<void(Result)> deliver) {
    stop();
    const uint64_t generation = ++generation_;
    Cancelled cancelled = std::make_shared<std::atomic<bool>>(false);
    current_ = cancelled;
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([this, guard, generation, cancelled, work = std::move(work),
                                          deliver = std::move(deliver)]() mutable {
      Result result = work(cancelled);
      postToMainThread([this, guard, generation, result = std::move(result), deliver = std::move(deliver)]() mutable {
        if (guard && generation == generation_) deliver(std::move(result));
      });
    });
    return generation;
  }

  // Asks the running work to stop; its result is dropped.
  void stop() {
    if (current_) current_->store(true);
    current_.reset();
    ++generation_;
  }

  bool isCurrent(uint64_t generation) const { return generation == generation_; }

 private:
  std::atomic<uint64_t> generation_{0};
  Cancelled current_;
};

}  // namespace bm
