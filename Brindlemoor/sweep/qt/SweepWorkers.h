#pragma once

#include <QThreadPool>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/MainThread.h"

namespace bm::sweepWorkers {

// The Sweep's own worker threads: its six measurements run at the same time
// and must not wait behind other work of the process.
QThreadPool& pool();

// Runs `work` on a worker; its value, or the description of what it threw,
// then reaches `land` on the main thread.
template <typename Result>
void run(std::function<Result()> work, std::function<void(std::optional<Result> value, std::string error)> land) {
  pool().start([work = std::move(work), land = std::move(land)]() mutable {
    std::optional<Result> value;
    std::string error;
    try {
      value = work();
    } catch (const std::exception& thrown) {
      error = thrown.what();
    } catch (...) {
      error = "Unknown error";
    }
    postToMainThread([value = std::move(value), error = std::move(error), land = std::move(land)]() mutable {
      land(std::move(value), std::move(error));
    });
  });
}

}  // namespace bm::sweepWorkers
