#pragma once

#include <signal.h>

#include <QString>
#include <QStringList>
#include <string>

#include "platform/ProcessRunner.h"

namespace bm::test {

// A bus daemon of the test's own; stopped when the test ends.
struct PrivateBus {
  QString address;
  pid_t pid = 0;
  std::string problem;
  PrivateBus() {
    auto daemon = findExecutable("dbus-daemon");
    if (!daemon) {
      problem = "dbus-daemon is not installed";
      return;
    }
    ProcessRequest request;
    request.executable = *daemon;
    request.arguments = {"--session", "--fork", "--print-address=1", "--print-pid=1", "--nopidfile"};
    request.timeout = std::chrono::seconds(10);
    ProcessResult started = ProcessRunner::system().run(request);
    QStringList lines = QString::fromStdString(started.standardOutput).split('\n', Qt::SkipEmptyParts);
    if (!started.succeeded() || lines.size() < 2) {
      problem = "no private bus: " + started.standardError;
      return;
    }
    address = lines[0];
    pid = lines[1].toInt();
  }
  ~PrivateBus() {
    if (pid > 0) kill(pid, SIGTERM);
  }
};

}  // namespace bm::test
