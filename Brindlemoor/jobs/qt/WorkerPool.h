#pragma once

#include <QPointer>
#include <QThreadPool>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/qt/MainThread.h"

namespace bm {

// The app's one pool of worker threads. Models submit their blocking work
// here (never a thread of their own, never Qt's global pool) and land the
// result with postToMainThread; the app drains the pool on quit, after the
// models asked their runs to stop.
class WorkerPool {
 public:
  WorkerPool();
  // Waits for the work still running or queued.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> work);
  // submit() as a function, for those handed a runner; the pool must
  // outlive it.
  std::function<void(std::function<void()>)> runner() {
    return [this](std::function<void()> work) { submit(std::move(work)); };
  }

  // Runs `work` on the pool's low-priority lane: its threads lower their
  // processor and disk priority once and run nothing else (an unprivileged
  // thread cannot raise them again).
  void submitLowPriority(std::function<void()> work);
  // submitLowPriority() as a function, for jobs that run on that lane.
  std::function<void(std::function<void()>)> lowPriorityRunner() {
    return [this](std::function<void()> work) { submitLowPriority(std::move(work)); };
  }

  // Starts `work` beside the caller's own, on a free thread when there is
  // one, else right here before returning (work of the pool must never
  // queue behind itself). Its value, or what it threw, waits in the future.
  template <class Result>
  std::future<Result> beside(std::function<Result()> work) {
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    if (!tryStart([task] { (*task)(); })) (*task)();
    return result;
  }

  // Starts `work` only if a thread is free now; false: the caller runs it
  // (for work that waits on other work of the pool, which must not queue).
  bool tryStart(std::function<void()> work);

  // Waits at most `limit` for the submitted work to finish; true when all did.
  bool drain(std::chrono::milliseconds limit);
  // Waits for all the submitted work, however long it takes.
  void finishAll();

  // No work runs or waits now.
  bool idle() const;

  // How many threads may run at once (tests narrow it to hold work back).
  int maxThreads() const;
  void setMaxThreads(int count);

 private:
  QThreadPool pool_;
  QThreadPool lowPriority_;
};

}  // namespace bm
