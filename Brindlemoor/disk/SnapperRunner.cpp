/*
 * Runs the snapper program found at construction and translates how its process ended into the
 * status and flags that LocalSnapshots reads. Each run gets a time limit chosen by its command and
 * a copy of the environment with the C locale, since messages and table headers are matched by
 * English words. Without a program, isAvailable is false and run throws.
 */
#include "disk/SnapperRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/ProcessRunner.h"

namespace bm {

// processes_ is taken from ownProcesses_, so the class must declare ownProcesses_ first.
SnapperRunner::SnapperRunner(std::string folders)
    : ownProcesses_(std::make_unique<SystemProcessRunner>()),
      program_(findExecutable("snapper", folders)),
      processes_(*ownProcesses_) {}

SnapperRunner::~SnapperRunner() = default;

SnapperRunner::SnapperRunner(std::string folders, ProcessRunner& processes)
    : program_(findExecutable("snapper", folders)), processes_(processes) {}

bool SnapperRunner::isAvailable() const {
  return program_.has_value();
}

std::chrono::milliseconds SnapperRunner::timeLimit(const std::vector<std::string>& arguments) {
  using std::chrono::seconds;
  // An argument equal to the command word is enough, so {"-c", "root", "delete", "7"} gets 300
  // seconds.
  if (std::find(arguments.begin(), arguments.end(), "delete") != arguments.end()) return seconds(300);
  if (std::find(arguments.begin(), arguments.end(), "list") != arguments.end()) return seconds(60);
  return seconds(30);
}

SnapshotCommandResult SnapperRunner::run(const std::vector<std::string>& arguments, const std::stop_token& stop) {
  if (!program_) throw std::runtime_error("snapper isn't installed on this system.");
  ProcessRequest request;
  request.executable = *program_;
  request.arguments = arguments;
  request.timeout = timeLimit(arguments);
  request.terminationGrace = kExitGrace;
  request.afterExitGrace = kExitGrace;
  // Dates and sizes in the table come in the C locale's words; the rest of
  // the environment (the session bus snapper talks to) is kept.
  std::map<std::string, std::string> environment;
  for (char** entry = ::environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    // Splits at the first `=`, so a value may hold more of them.
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  environment.erase("LANGUAGE");
  environment.insert_or_assign("LC_ALL", std::string("C"));
  request.environment = std::move(environment);
  const ProcessResult result = processes_.run(request, stop);
  if (!result.launched) throw std::runtime_error(result.launchError);
  SnapshotCommandResult made{result.exitStatus, result.standardOutput, result.standardError};
  if (result.cancelled) {
    // Callers take status 0 for success, so a run ended early must not keep it.
    made.status = made.status == 0 ? 1 : made.status;
    made.stopped = true;
  } else if (result.timedOut) {
    made.status = made.status == 0 ? 1 : made.status;
    made.timedOut = true;
    made.timeLimitSeconds = static_cast<int32_t>(request.timeout.count() / 1000);
  } else if (result.terminationSignal != 0) {
    // The shell's convention: signal 9 gives 137.
    made.status = 128 + result.terminationSignal;
  } else if (!result.outputComplete && !result.outputHeldOpen && made.status == 0) {
    made.status = 1;  // output not read to its end: no answer
    made.outputCut = true;
  }
  return made;
}

bool timeshiftInstalled(const std::string& root) {
  struct stat st;
  // For "/" the base is empty, which avoids a doubled slash; "/mnt" gives
  // "/mnt/etc/timeshift/timeshift.json".
  const std::string base = root == "/" ? std::string() : root;
  return ::stat((base + "/etc/timeshift/timeshift.json").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace bm
