#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace bm {

// Desktop notifications (org.freedesktop.Notifications over D-Bus in the
// app; a recording fake in tests). Without a session bus the notifier is
// unavailable and posting does nothing.
class Notifier {
 public:
  struct Action {
    std::string identifier;  // e.g. "bm.review"
    std::string title;
  };
  struct Request {
    std::string identifier;  // e.g. "work-<job id>"
    std::string title;
    std::string body;
    std::string category;  // e.g. "bm.leftovers"; empty for none
    std::vector<Action> actions;
  };
  // (notification identifier, action identifier); action "default" for a click.
  using ResponseHandler = std::function<void(const std::string&, const std::string&)>;

  virtual ~Notifier() = default;
  virtual bool available() const = 0;
  virtual void post(const Request& request) = 0;
  virtual void setResponseHandler(ResponseHandler handler) = 0;

  // One that is unavailable and drops everything.
  static Notifier& unavailable();
};

// The notifier of one run of the app: the unavailable one until the
// desktop's is installed (the app does so after its first paint). Read from
// any thread; one installed before stays alive, as a caller may still hold it.
class NotifierSlot {
 public:
  Notifier& current() const;
  void install(std::shared_ptr<Notifier> notifier);

 private:
  std::mutex mutex_;
  std::shared_ptr<Notifier> installed_;
  std::vector<std::shared_ptr<Notifier>> retired_;
  std::atomic<Notifier*> current_{nullptr};
};

}  // namespace bm
