/*
 * Runs the snapshot tool through the process runner and folds the ways a run can go wrong into one
 * result. A missing tool or failed launch throws; a timeout, a signal or cut-off output comes back
 * as a nonzero status.
 */
#include "disk/TmutilRunner.h"

#include <unistd.h>

#include <stdexcept>

#include "platform/ProcessRunner.h"
#include "platform/SystemNames.h"

namespace bm {

TmutilRunner::TmutilRunner(std::string program) : TmutilRunner(std::move(program), ProcessRunner::system()) {}

TmutilRunner::TmutilRunner(std::string program, ProcessRunner& processes)
    : program_(std::move(program)), processes_(processes) {}

bool TmutilRunner::isAvailable() const {
  return ::access(program_.c_str(), X_OK) == 0;
}

// Only the first argument, the subcommand, decides; anything else, an empty list included, gets 30
// seconds.
std::chrono::milliseconds TmutilRunner::timeLimit(const std::vector<std::string>& arguments) {
  using std::chrono::seconds;
  if (!arguments.empty() && arguments.front() == "listlocalsnapshots") return seconds(60);
  if (!arguments.empty() && arguments.front() == "deletelocalsnapshots") return seconds(300);
  return seconds(30);
}

SnapshotCommandResult TmutilRunner::run(const std::vector<std::string>& arguments) {
  if (!isAvailable())
    throw std::runtime_error(std::string("Local Time Machine snapshots aren't available on ") +
                             systemNames::operatingSystem + ".");
  ProcessRequest request;
  request.executable = program_;
  request.arguments = arguments;
  request.timeout = timeLimit(arguments);
  const ProcessResult result = processes_.run(request);
  if (!result.launched) throw std::runtime_error(result.launchError);
  SnapshotCommandResult made{result.exitStatus, result.standardOutput, result.standardError};
  // Timeout is checked first, so its message wins over the other cases. A status of 0 becomes 1,
  // while a nonzero one is kept.
  if (result.timedOut) {
    made.status = made.status == 0 ? 1 : made.status;
    made.standardError =
        "tmutil did not finish within " + std::to_string(request.timeout.count() / 1000) + " seconds and was stopped";
  } else if (result.terminationSignal != 0) {
    // Follows the shell convention: signal 9 gives 137.
    made.status = 128 + result.terminationSignal;
  } else if (!result.outputComplete && made.status == 0) {
    made.status = 1;  // output not read to its end: no answer
    made.standardError = "tmutil's output could not be read to its end";
  }
  return made;
}

}  // namespace bm
