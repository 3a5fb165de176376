#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace bm {

struct ProcessRequest {
  std::string executable;              // a path (with a "/"); never looked up through a shell
  std::vector<std::string> arguments;  // argv[1...]
  // The whole environment of the child when set; the parent's otherwise.
  std::optional<std::map<std::string, std::string>> environment;
  std::optional<std::string> standardInput;  // nullopt: /dev/null
  std::string workingDirectory;              // empty: the parent's
  size_t outputCap = 16 * 1024 * 1024;       // per stream; the rest is read and dropped
  std::chrono::milliseconds timeout{30000};
  // After SIGTERM to the group on a time-out or cancel, how long before SIGKILL.
  std::chrono::milliseconds terminationGrace{2000};
  // When set: once the child has exited, how long its streams may stay open
  // (held by a process it started) before the group is ended and the run
  // finishes with the child's own status (result.outputHeldOpen). Unset: the
  // run waits for end-of-file until the deadline.
  std::optional<std::chrono::milliseconds> afterExitGrace;
};

struct ProcessResult {
  bool launched = false;      // false: `launchError` says why (no such program, ...)
  std::string launchError;    // "Running <program>: <reason>"
  int processId = 0;          // of the child, once launched (reaped when run returns)
  int exitStatus = -1;        // when it exited
  int terminationSignal = 0;  // when a signal ended it
  bool timedOut = false;
  bool cancelled = false;
  std::string standardOutput;
  std::string standardError;
  bool outputTruncated = false;  // a stream went past the cap
  // Both streams were read to their end (EOF) before the child was reaped.
  // A run that timed out or was cancelled never has complete output.
  bool outputComplete = false;
  // The child exited but a stream stayed open past afterExitGrace; the
  // group was ended. What the child wrote before it exited was read.
  bool outputHeldOpen = false;

  bool succeeded() const { return launched && !timedOut && !cancelled && terminationSignal == 0 && exitStatus == 0; }
};

// Runs child processes: posix_spawn with close-on-exec pipes, the child in its
// own process group, output read with poll until EOF or the deadline, then
// SIGTERM to the group, a short grace, SIGKILL to the group; always reaped.
// A grandchild that keeps the pipes open does not keep the run alive past
// its deadline.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // `stop` is polled while the child runs; a stop ends it as a time-out does
  // (result.cancelled).
  virtual ProcessResult run(const ProcessRequest& request, const std::stop_token& stop = {}) = 0;
};

// Runs real programs. It holds no state: whoever runs programs keeps one of
// its own (or is handed another runner), so none is reached through the
// process.
class SystemProcessRunner final : public ProcessRunner {
 public:
  ProcessResult run(const ProcessRequest& request, const std::stop_token& stop = {}) override;
};

// Starts a program that may outlive the call (a file manager, a browser): its
// own session, standard streams on /dev/null, arguments as given (never a
// shell). Waits up to `wait` for it to end; one still running then is left to
// run and reaped in the background (it is the user's program now: no time
// limit). Nothing when it started and did not fail within `wait`, else the
// error ("Running <program>: <reason>" or "... ended with status N").
std::optional<std::string> launchDetached(const ProcessRequest& request,
                                          std::chrono::milliseconds wait = std::chrono::milliseconds(5000));

// Finds an executable by name in the given PATH-style list (or $PATH);
// nothing when absent.
std::optional<std::string> findExecutable(const std::string& name, const std::optional<std::string>& searchPath = {});

}  // namespace bm
