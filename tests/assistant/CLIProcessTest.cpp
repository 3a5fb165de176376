/*
 * Runs real /bin/sh scripts through runCLIProcess and checks what comes back. Each request is
 * built by shell(), started by the shared runner, and judged by its captured output, status and
 * end flags. A run that can't start, or is stopped beforehand, throws an IntelligenceError instead
 * of giving a result.
 */
#include <gtest/gtest.h>

#include "assistant/CLIProcess.h"
#include "assistant/IntelligenceError.h"
#include "platform/ProcessRunner.h"

namespace bm {
namespace {

using namespace std::chrono_literals;

SystemProcessRunner processes;

CLIRequest shell(const std::string& script) {
  CLIRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", script};
  // The scripts need PATH to find head, tr, env and sleep; ONLY is a marker to look for in the
  // child's output.
  request.environment = {{"PATH", "/usr/bin:/bin"}, {"ONLY", "this"}};
  request.timeLimit = 30s;
  return request;
}

// 10,000,000 bytes exceed 8 MiB (8,388,608). The surplus must still be read and dropped, or tr
// would block on a full pipe and neither the echo nor status 0 would come.
TEST(CLIProcessTest, KeepsExactlyEightMebibytesOfALargeOutput) {
  CLIResult result =
      runCLIProcess(processes, shell("head -c 10000000 /dev/zero | tr '\\0' x; echo err >&2"), {}, 300ms);
  EXPECT_EQ(result.standardOutput.size(), kCLIOutputCap);
  EXPECT_EQ(result.standardOutput.find_first_not_of('x'), std::string::npos);
  EXPECT_EQ(result.standardError, "err\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.endedByItself());
}

TEST(CLIProcessTest, ReportsStatusSignalAndOnlyTheGivenEnvironment) {
  CLIResult result = runCLIProcess(processes, shell("env; exit 4"), {}, 300ms);
  EXPECT_EQ(result.status, 4);
  EXPECT_NE(result.standardOutput.find("ONLY=this\n"), std::string::npos);
  EXPECT_EQ(result.standardOutput.find("HOME="), std::string::npos);
  // For a signalled run, status holds the signal number, here 9 for KILL, not an exit code.
  result = runCLIProcess(processes, shell("kill -KILL $$"), {}, 300ms);
  EXPECT_TRUE(result.signalled);
  EXPECT_EQ(result.status, 9);
  EXPECT_FALSE(result.endedByItself());

  CLIRequest late = shell("sleep 30");
  late.timeLimit = 300ms;
  result = runCLIProcess(processes, late, {}, 300ms);
  EXPECT_TRUE(result.timedOut);
  EXPECT_FALSE(result.endedByItself());
}

TEST(CLIProcessTest, AStopBeforeTheStartStartsNothing) {
  std::stop_source stop;
  stop.request_stop();
  try {
    runCLIProcess(processes, shell("echo started > /dev/null"), stop.get_token(), 300ms);
    ADD_FAILURE() << "not cancelled";
  } catch (const IntelligenceError& error) {
    EXPECT_EQ(error, IntelligenceError::cancelled());
  }
  CLIRequest missing = shell("");
  missing.executable = "/nonexistent/claude";
  try {
    runCLIProcess(processes, missing, {}, 300ms);
    ADD_FAILURE() << "started";
  } catch (const IntelligenceError& error) {
    EXPECT_EQ(error,
              IntelligenceError::providerFailed("Couldn't start /nonexistent/claude: No such file or directory"));
  }
}

}  // namespace
}  // namespace bm
