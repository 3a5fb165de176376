#pragma once

#include <QObject>
#include <functional>

namespace bm {

// A task run once after the current turn of the event loop, however often it
// is asked for during the turn: many changes, one refresh. It runs on the
// owner's thread, and never once the owner is gone; keep it as a member of
// the owner. A request made while the task runs queues it again.
class QueuedOnce {
 public:
  QueuedOnce(QObject* owner, std::function<void()> task);
  QueuedOnce(const QueuedOnce&) = delete;
  QueuedOnce& operator=(const QueuedOnce&) = delete;

  void request();
  // The work was done at once: the queued run is dropped.
  void cancel() { queued_ = false; }
  bool isQueued() const { return queued_; }

 private:
  QObject* owner_;
  std::function<void()> task_;
  bool queued_ = false;
};

}  // namespace bm
