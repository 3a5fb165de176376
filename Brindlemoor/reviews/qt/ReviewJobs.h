#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <stop_token>

#include "platform/qt/MainThread.h"
#include "platform/qt/WorkerPool.h"

namespace bm {

// Runs review work off the main thread and hands its result back to the
// main thread for as long as the receiver lives and the run is current: a
// newer run or a stop makes an older result go unheard.
class ReviewJobs {
 public:
  // Starts `work` (given its run's stop token) on a worker; `deliver` runs on
  // the main thread with the result unless `receiver` is gone or a newer run
  // started. Returns the run's generation. Call on the main thread.
  template <typename Result>
  uint64_t start(QObject* receiver, std::function<Result(const std::stop_token&)> work,
                 std::function<void(Result)> deliver) {
    stop();
    const uint64_t generation = ++generation_;
    current_ = std::stop_source();
    QPointer<QObject> guard(receiver);
    WorkerPool::shared().submit([this, guard, generation, stop = current_.get_token(), work = std::move(work),
                                 deliver = std::move(deliver)]() mutable {
      Result result = work(stop);
      postToMainThread(guard, [this, generation, result = std::move(result), deliver = std::move(deliver)]() mutable {
        if (generation == generation_) deliver(std::move(result));
      });
    });
    return generation;
  }

  // Asks the running work to stop; its result is dropped.
  void stop() {
    current_.request_stop();
    ++generation_;
  }

  bool isCurrent(uint64_t generation) const { return generation == generation_; }

 private:
  std::atomic<uint64_t> generation_{0};
  std::stop_source current_;
};

}  // namespace bm
