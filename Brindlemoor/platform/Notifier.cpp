/*
 * Supplies a do-nothing notifier and a slot that publishes the installed one through an atomic
 * pointer, so readers take no lock.
 */
#include "platform/Notifier.h"

namespace bm {
namespace {

// Until the app installs a real one: unavailable, drops everything.
class UnavailableNotifier final : public Notifier {
 public:
  bool available() const override { return false; }
  void post(const Request&) override {}
  void setResponseHandler(ResponseHandler) override {}
};

}  // namespace

Notifier& Notifier::unavailable() {
  static UnavailableNotifier unavailable;
  return unavailable;
}

Notifier& NotifierSlot::current() const {
  Notifier* notifier = current_.load(std::memory_order_acquire);
  return notifier ? *notifier : Notifier::unavailable();
}

void NotifierSlot::install(std::shared_ptr<Notifier> notifier) {
  std::lock_guard lock(mutex_);
  if (installed_) retired_.push_back(std::move(installed_));
  installed_ = std::move(notifier);
  // Release pairs with the acquire in current(): a thread that sees the pointer also sees the
  // notifier fully built.
  current_.store(installed_.get(), std::memory_order_release);
}

}  // namespace bm
