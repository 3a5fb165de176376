#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace bm {

// Thread-safe progress of one planning or move run, shared by the workers and
// the observer. Every finished item reports at once; walked folder entries
// report at most once every 0.2 seconds. The meter reads the run's own stop
// (it has none of its own), so the checks in flight see it. `report` is
// called on the worker's thread, never under the lock: the observer hops to
// its own thread itself.
class VaultMeter {
 public:
  struct Reading {
    int64_t done = 0;
    int64_t total = 0;
    int64_t entries = 0;
    bool operator==(const Reading&) const = default;
  };
  using Report = std::function<void(const Reading&)>;
  // Monotonic seconds; injectable so tests need no sleeps.
  using Clock = std::function<double()>;

  VaultMeter(int64_t total, Report report, std::stop_token stop = {}, Clock clock = {});

  bool isStopped() const { return stop_.stop_requested(); }
  const std::stop_token& stopToken() const { return stop_; }
  Reading reading() const;
  // Called by folder walks once per 4096 entries; throttled.
  void addEntries(int64_t count);
  // One planning item finished; always reports.
  void finishItem();

  int64_t total() const { return total_; }

 private:
  const int64_t total_;
  mutable std::mutex lock_;
  int64_t done_ = 0;
  int64_t entries_ = 0;
  const std::stop_token stop_;
  double lastReport_;
  const Report report_;
  const Clock clock_;
};

using VaultMeterRef = std::shared_ptr<VaultMeter>;

}  // namespace bm
