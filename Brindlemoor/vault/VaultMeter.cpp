#include "vault/VaultMeter.h"

#include <limits>

#include "platform/Date.h"

namespace bm {

VaultMeter::VaultMeter(int64_t total, Report report, std::stop_token stop, Clock clock)
    : total_(total),
      stop_(std::move(stop)),
      lastReport_(-std::numeric_limits<double>::infinity()),
      report_(std::move(report)),
      clock_(clock ? std::move(clock) : Clock([] { return static_cast<double>(uptimeNanoseconds()) / 1e9; })) {}

VaultMeter::Reading VaultMeter::reading() const {
  std::lock_guard guard(lock_);
  return {done_, total_, entries_};
}

void VaultMeter::addEntries(int64_t count) {
  Reading copy;
  bool due;
  {
    std::lock_guard guard(lock_);
    entries_ += count;
    const double now = clock_();
    due = now - lastReport_ >= 0.2;
    if (due) lastReport_ = now;
    copy = {done_, total_, entries_};
  }
  if (due && report_) report_(copy);
}

void VaultMeter::finishItem() {
  Reading copy;
  {
    std::lock_guard guard(lock_);
    ++done_;
    lastReport_ = clock_();
    copy = {done_, total_, entries_};
  }
  if (report_) report_(copy);
}

}  // namespace bm
