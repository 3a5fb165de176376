#pragma once

#include <atomic>

namespace bm {

// The process-wide cancelled flag that the file-system walks and the home
// scans poll between items. Sticky: set until reset. Other owners (the
// cleaning service, one per operation) make instances of their own.
class CoreCancellationState {
 public:
  static CoreCancellationState& shared();

  bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
  void setCancelled(bool value) { cancelled_.store(value, std::memory_order_release); }

  // On the shared instance.
  static void cancel() { shared().setCancelled(true); }
  static void reset() { shared().setCancelled(false); }

 private:
  std::atomic<bool> cancelled_{false};
};

}  // namespace bm
