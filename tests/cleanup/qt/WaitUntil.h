#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace bm::test {

// Runs the main thread's events until `done` holds; false after 20 s.
template <typename Predicate>
bool waitUntil(Predicate done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace bm::test
