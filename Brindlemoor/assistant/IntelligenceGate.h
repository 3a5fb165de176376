#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace bm {

// Lets at most two assistant runs go at once; further callers wait in
// arrival order. A freed slot passes straight to the oldest waiter, so a
// newcomer never overtakes one. Used from one thread (the assistant
// center's); waiting takes no thread: a waiter is a callback.
class IntelligenceGate {
 public:
  using Ticket = uint64_t;
  static constexpr int limit = 2;

  // Calls `granted` at once when a slot is free, else queues it; either way
  // the caller then holds (or will hold) one slot and must release it once.
  Ticket acquire(std::function<void()> granted);
  // Gives a slot back, or hands it to the oldest waiter (calling it).
  void release();
  // Removes a waiter that has not got its slot; true when it was waiting
  // (it then holds nothing and must not release).
  bool cancel(Ticket ticket);

  int running() const { return running_; }
  size_t waiting() const { return waiters_.size(); }

 private:
  struct Waiter {
    Ticket ticket;
    std::function<void()> granted;
  };
  int running_ = 0;
  Ticket next_ = 1;
  std::deque<Waiter> waiters_;
};

}  // namespace bm
