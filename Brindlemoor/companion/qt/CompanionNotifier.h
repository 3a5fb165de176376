#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

namespace bm {

// Whether the companion may post notifications. Here the answer is whether a
// desktop notification service is there; callers that ask while a request
// is waiting share its answer. A request that does not answer within the
// time limit counts as refused. Main thread only.
class CompanionNotifier : public QObject {
  Q_OBJECT
 public:
  using Completion = std::function<void(bool granted)>;
  // Asks once; calls `answer` once, later or at once (on the main thread).
  using Ask = std::function<void(std::function<void(bool)> answer)>;
  static constexpr std::chrono::milliseconds kLimit{5000};

  explicit CompanionNotifier(Ask ask, std::chrono::milliseconds limit = kLimit, QObject* parent = nullptr);
  // Asks `available`: whether the desktop's notification service is there.
  explicit CompanionNotifier(std::function<bool()> available, std::chrono::milliseconds limit = kLimit,
                             QObject* parent = nullptr);

  // Whether the desktop's notification service is there now (false for one
  // made from an Ask alone).
  bool available() const { return available_ && available_(); }

  // Completions waiting for the answer of the request under way; a caller
  // that finds it non-empty starts no request of its own.
  std::vector<Completion>& waiting() { return waiting_; }
  // `asking` runs when the question has to wait for an answer (nothing is
  // known yet); every waiting completion gets the answer, in order.
  void requestPermission(std::function<void()> asking);

 private:
  void answer(uint64_t request, bool granted);

  Ask ask_;
  std::function<bool()> available_;
  std::chrono::milliseconds limit_;
  std::vector<Completion> waiting_;
  uint64_t request_ = 0;
  bool pending_ = false;
};

}  // namespace bm
