#pragma once

#include <QObject>

namespace bm::test {

// Counts the emissions of one signal (the tests' stand-in for QSignalSpy,
// whose library the test programs do not link).
class SignalCounter {
 public:
  template <typename Object, typename Signal>
  SignalCounter(const Object* sender, Signal signal)
      : connection_(QObject::connect(sender, signal, [this] { ++count_; })) {}
  ~SignalCounter() { QObject::disconnect(connection_); }
  SignalCounter(const SignalCounter&) = delete;
  SignalCounter& operator=(const SignalCounter&) = delete;

  int count() const { return count_; }
  void clear() { count_ = 0; }

 private:
  int count_ = 0;
  QMetaObject::Connection connection_;
};

}  // namespace bm::test
