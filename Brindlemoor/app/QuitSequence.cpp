/*
 * Asks busy work to stop, polls it until it is idle or the limit passes, then runs the flushes and
 * after them the waiting callbacks. Work has to be added before run to be asked to stop, since
 * that happens once, at the start.
 */
#include "app/QuitSequence.h"

#include "platform/Logging.h"

namespace bm {

QuitSequence::QuitSequence(std::chrono::milliseconds limit, QObject* parent) : QObject(parent), limit_(limit) {
  poll_.setInterval(20);
  connect(&poll_, &QTimer::timeout, this, &QuitSequence::check);
}

void QuitSequence::addWork(Work work) {
  work_.push_back(std::move(work));
}

void QuitSequence::addFlush(std::function<void()> flush) {
  flushes_.push_back(std::move(flush));
}

void QuitSequence::run(std::function<void()> done) {
  if (done) done_.push_back(std::move(done));
  // During the wait the new callback stays queued for the common end; after it, the callback runs
  // at once.
  if (running_ || finished_) {
    if (finished_) finish();
    return;
  }
  running_ = true;
  for (const Work& work : work_)
    if (work.busy && work.busy() && work.stop) work.stop();
  clock_.start();
  // With nothing busy this finishes within the call, and the timer is never started.
  check();
  if (running_) poll_.start();
}

void QuitSequence::check() {
  std::vector<std::string> busy;
  for (const Work& work : work_)
    if (work.busy && work.busy()) busy.push_back(work.name);
  if (!busy.empty() && clock_.elapsed() < limit_.count()) return;
  poll_.stop();
  running_ = false;
  gaveUpOn_ = busy;
  for (const std::string& name : busy) logLine("quit", "gave up waiting for " + name);
  for (const std::function<void()>& flush : flushes_) flush();
  finished_ = true;
  finish();
}

void QuitSequence::finish() {
  // Emptied before the loop, so a callback that calls run again doesn't change the list being
  // walked.
  std::vector<std::function<void()>> done = std::move(done_);
  done_.clear();
  for (std::function<void()>& callback : done) callback();
}

}  // namespace bm
