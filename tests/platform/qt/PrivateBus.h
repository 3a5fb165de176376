#pragma once

#include <signal.h>

#include <QProcess>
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
    // Not through the runner: a run ends every process it started, and the
    // daemon must outlive its start.
    QProcess starter;
    starter.start(QString::fromStdString(*daemon),
                  {"--session", "--fork", "--print-address=1", "--print-pid=1", "--nopidfile"});
    const bool started =
        starter.waitForFinished(10'000) && starter.exitStatus() == QProcess::NormalExit && starter.exitCode() == 0;
    QStringList lines = QString::fromUtf8(starter.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (!started || lines.size() < 2) {
      problem = "no private bus: " + starter.readAllStandardError().toStdString();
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
