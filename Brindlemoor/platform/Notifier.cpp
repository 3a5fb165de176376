#include "platform/Notifier.h"

#include <atomic>
#include <mutex>

namespace bm {
namespace {

// Until the app installs a real one: unavailable, drops everything.
class UnavailableNotifier final : public Notifier {
 public:
  bool available() const override { return false; }
  void post(const Request&) override {}
  void setResponseHandler(ResponseHandler) override {}
};

std::mutex installMutex;
std::shared_ptr<Notifier> installed;
std::vector<std::shared_ptr<Notifier>> retired;  // callers may still hold a reference
std::atomic<Notifier*> currentNotifier{nullptr};

}  // namespace

Notifier& Notifier::current() {
  static UnavailableNotifier unavailable;
  Notifier* notifier = currentNotifier.load(std::memory_order_acquire);
  return notifier ? *notifier : unavailable;
}

void Notifier::setCurrent(std::shared_ptr<Notifier> notifier) {
  std::lock_guard lock(installMutex);
  if (installed) retired.push_back(std::move(installed));
  installed = std::move(notifier);
  currentNotifier.store(installed.get(), std::memory_order_release);
}

}  // namespace bm
