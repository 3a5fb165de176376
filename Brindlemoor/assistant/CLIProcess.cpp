/*
 * Bridges the assistant's request and result types to the general process runner. It copies the
 * request over, runs the child and turns a failed start or a cancellation into an exception, while
 * a time-out or a signal is reported in the result for the caller to judge.
 */
#include "assistant/CLIProcess.h"

#include "assistant/IntelligenceError.h"
#include "platform/ProcessRunner.h"

namespace bm {

CLIResult runCLIProcess(ProcessRunner& runner, const CLIRequest& request, std::stop_token stop,
                        std::chrono::milliseconds grace) {
  if (stop.stop_requested()) throw IntelligenceError::cancelled();
  ProcessRequest process;
  process.executable = request.executable;
  process.arguments = request.arguments;
  process.environment = request.environment;
  process.standardInput = request.input;
  process.workingDirectory = request.directory.value_or("");
  process.outputCap = kCLIOutputCap;
  process.timeout = request.timeLimit;
  process.terminationGrace = grace;
  // The same grace serves twice: between the two termination signals, and for output still held
  // open after the child has exited.
  process.afterExitGrace = grace;
  ProcessResult result = runner.run(process, stop);
  if (!result.launched) {
    const std::string prefix = "Running " + request.executable + ": ";
    std::string reason = result.launchError;
    // The runner's message may already open with the program's path. That part is cut so the path
    // isn't named twice.
    if (reason.starts_with(prefix)) reason.erase(0, prefix.size());
    throw IntelligenceError::providerFailed("Couldn't start " + request.executable + ": " + reason);
  }
  // A stop requested while the child was finishing also counts, so its result is dropped even if
  // the run completed.
  if (result.cancelled || stop.stop_requested()) throw IntelligenceError::cancelled();
  CLIResult cli;
  cli.standardOutput = std::move(result.standardOutput);
  cli.standardError = std::move(result.standardError);
  cli.timedOut = result.timedOut;
  cli.signalled = result.terminationSignal != 0;
  // `status` has two meanings, so `signalled` must be read with it: 9 is a signal number when it
  // is set and an exit code when it isn't.
  cli.status = cli.signalled ? result.terminationSignal : result.exitStatus;
  return cli;
}

}  // namespace bm
