#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "assistant/ProviderCommandLine.h"

namespace bm {

class ProcessRunner;

// The outcome of one child process of the assistant core.
struct CLIResult {
  int32_t status = 0;          // the exit status, or the signal that ended it
  std::string standardOutput;  // at most kCLIOutputCap bytes
  std::string standardError;   // at most kCLIOutputCap bytes
  bool timedOut = false;       // stopped because its time limit passed
  bool signalled = false;      // a signal ended it (status holds the signal)

  // Whether the output can be trusted as the program's whole answer: it
  // ended by itself, not by a time limit or a signal.
  bool endedByItself() const { return !timedOut && !signalled; }
  bool operator==(const CLIResult&) const = default;
};

inline constexpr size_t kCLIOutputCap = 8 * 1024 * 1024;

struct CLIRequest {
  std::string executable;  // an absolute path
  std::vector<std::string> arguments;
  EnvironmentMap environment;  // the child's whole environment
  std::optional<std::string> directory;
  std::optional<std::string> input;  // nothing: the null device
  std::chrono::milliseconds timeLimit{30000};
};

// Runs one child through the process runner: its own process group, output
// capped, a time limit that also ends a run held open by a process the child
// started, SIGTERM then (after `grace`) SIGKILL to the group, always reaped.
// A time-out is reported in the result. Throws IntelligenceError cancelled
// when `stop` is requested (before the start: nothing is started), and
// providerFailed "Couldn't start <program>: <reason>" when it cannot start.
CLIResult runCLIProcess(ProcessRunner& runner, const CLIRequest& request, std::stop_token stop,
                        std::chrono::milliseconds grace);

}  // namespace bm
