#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bm {

// What happens when the app quits: every long job is asked to stop at its
// next item boundary, the app waits (its event loop still running, so moves
// can journal what they moved) until none is busy or the time limit has
// passed, logs what it gave up on, then flushes every state file's writer.
class QuitSequence : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kLimit{10000};

  struct Work {
    std::string name;
    std::function<void()> stop;
    std::function<bool()> busy;
  };

  explicit QuitSequence(std::chrono::milliseconds limit = kLimit, QObject* parent = nullptr);

  void addWork(Work work);
  void addFlush(std::function<void()> flush);

  bool isRunning() const { return running_; }
  // Runs once; `done` after the flushes (a second call while it runs only
  // adds nothing).
  void run(std::function<void()> done);
  // The names of the work still busy when the limit was reached.
  const std::vector<std::string>& gaveUpOn() const { return gaveUpOn_; }

 private:
  void check();
  void finish();

  std::chrono::milliseconds limit_;
  std::vector<Work> work_;
  std::vector<std::function<void()>> flushes_;
  std::vector<std::function<void()>> done_;
  std::vector<std::string> gaveUpOn_;
  QElapsedTimer clock_;
  QTimer poll_;
  bool running_ = false;
  bool finished_ = false;
};

}  // namespace bm
