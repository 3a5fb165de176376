/*
 * Keeps running_ as the count of held slots: it rises in acquire and falls only when release finds
 * nobody waiting, so a handover leaves it unchanged.
 */
#include "assistant/IntelligenceGate.h"

#include <algorithm>

namespace bm {

IntelligenceGate::Ticket IntelligenceGate::acquire(std::function<void()> granted) {
  const Ticket ticket = next_++;
  if (running_ < limit) {
    ++running_;
    granted();
  } else {
    waiters_.push_back({ticket, std::move(granted)});
  }
  return ticket;
}

void IntelligenceGate::release() {
  if (waiters_.empty()) {
    running_ = std::max(running_ - 1, 0);
    return;
  }
  // Taken off the queue before it is called, so the callback may itself call acquire, release or
  // cancel.
  Waiter next = std::move(waiters_.front());
  waiters_.pop_front();
  next.granted();
}

bool IntelligenceGate::cancel(Ticket ticket) {
  auto found = std::find_if(waiters_.begin(), waiters_.end(),
                            [ticket](const Waiter& waiter) { return waiter.ticket == ticket; });
  if (found == waiters_.end()) return false;
  waiters_.erase(found);
  return true;
}

}  // namespace bm
