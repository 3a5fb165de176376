#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace bm {

// Hands work from any thread to the thread of one QObject (queued), for as
// long as that object lets it: once detached, later posts are dropped, and
// posts still queued die with the object. Workers hold it by shared_ptr.
class MainThreadRelay {
 public:
  explicit MainThreadRelay(QObject* target) : target_(target) {}

  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (target_) QMetaObject::invokeMethod(target_, std::move(task), Qt::QueuedConnection);
  }
  // Called by the target as it goes away.
  void detach() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
  }

 private:
  std::mutex mutex_;
  QObject* target_;
};

using MainThreadRelayRef = std::shared_ptr<MainThreadRelay>;

}  // namespace bm
