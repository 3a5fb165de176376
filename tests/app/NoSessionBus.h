#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "support/TempTree.h"

namespace bm::test {

// The process's session as one without a bus, for as long as it lives: no
// address, and a runtime folder of its own ("runtime" in `tree()`) with no
// bus in it.
class NoSessionBus {
 public:
  NoSessionBus() {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(tree_.dir("runtime")));
  }
  ~NoSessionBus() {
    if (!address_.isNull()) qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
    if (runtime_.isNull()) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else {
      qputenv("XDG_RUNTIME_DIR", runtime_);
    }
  }
  NoSessionBus(const NoSessionBus&) = delete;
  NoSessionBus& operator=(const NoSessionBus&) = delete;

  TempTree& tree() { return tree_; }

 private:
  QByteArray address_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  QByteArray runtime_ = qgetenv("XDG_RUNTIME_DIR");
  TempTree tree_;
};

}  // namespace bm::test
