#pragma once

#include <atomic>
#include <memory>

namespace bm {

// The stop flag of long work, shared by reference between whoever stops it
// and the workers that poll it between items. Once cancelled it stays so
// until reset, which only a service does at the start of its next run.
class CancellationFlag {
 public:
  void cancel() { cancelled_.store(true, std::memory_order_release); }
  void reset() { cancelled_.store(false, std::memory_order_release); }
  bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> cancelled_{false};
};

using CancellationFlagRef = std::shared_ptr<CancellationFlag>;

}  // namespace bm
