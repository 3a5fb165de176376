#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ProcessRunner.h"
#include "support/Stops.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using namespace std::chrono_literals;

ProcessResult runShell(const std::string& script, std::chrono::milliseconds timeout = 10s,
                       const std::stop_token& stop = {}) {
  ProcessRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", script};
  request.timeout = timeout;
  request.terminationGrace = 200ms;
  return SystemProcessRunner().run(request, stop);
}

// Every child this process started has been reaped.
void expectNoChildrenLeft() {
  int status = 0;
  errno = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// Waits until `pid` has ended (its pidfd turns readable); true once it has,
// false when it cannot be watched.
bool processEnds(pid_t pid) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;  // already gone
  pollfd watch{fd, POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&watch, 1, -1)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  return ready == 1;
}

// `pid`, which has ended, is reaped by the launcher's own waiter, not left
// as a zombie: the waiter reaps it as the process ends (a busy machine may
// schedule it late).
void expectReaped(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_NE(kill(pid, 0), 0) << pid << " is left unreaped";
}

// How many threads this process has.
size_t threadCount() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count += entry.is_directory();
  return count;
}

// A named pipe a program writes a line to once it has reached the moment a
// test waits for: waiting on it waits for that event, however long a loaded
// machine takes to get there.
class Signal {
 public:
  explicit Signal(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    // Read and write: opening never blocks, and the pipe never reads as ended.
    fifo_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    cancel_ = ::eventfd(0, EFD_CLOEXEC);
  }
  ~Signal() {
    ::close(fifo_);
    ::close(cancel_);
  }
  const std::string& path() const { return path_; }

  // The line the program wrote; nothing once cancel() was called first.
  std::optional<std::string> wait() {
    pollfd watch[2] = {{fifo_, POLLIN, 0}, {cancel_, POLLIN, 0}};
    while (::poll(watch, 2, -1) < 0 && errno == EINTR) {
    }
    if (!(watch[0].revents & POLLIN)) return std::nullopt;
    std::string line;
    char c = 0;
    while (::read(fifo_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Ends a wait() for a line that will not come.
  void cancel() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(cancel_, &one, sizeof one);
  }

 private:
  std::string path_;
  int fifo_ = -1;
  int cancel_ = -1;
};

// Stops `stop` once `signal` has a line, and keeps that line.
class StopOnSignal {
 public:
  StopOnSignal(Signal& signal, std::stop_source& stop)
      : signal_(signal), thread_([this, &stop] {
          line_ = signal_.wait();
          stop.request_stop();
        }) {}
  ~StopOnSignal() {
    if (!thread_.joinable()) return;
    signal_.cancel();
    thread_.join();
  }
  // The line, once the thread has ended (a run that ended first cancels).
  std::optional<std::string> line() {
    if (thread_.joinable()) {
      signal_.cancel();
      thread_.join();
    }
    return line_;
  }

 private:
  Signal& signal_;
  std::optional<std::string> line_;
  std::thread thread_;
};

TEST(ProcessRunnerTest, CapturesBothStreamsAndTheExitStatus) {
  int before = test::openDescriptorCount();
  ProcessResult r = runShell("echo out; echo err >&2; exit 3");
  EXPECT_TRUE(r.launched);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(r.terminationSignal, 0);
  EXPECT_EQ(r.standardOutput, "out\n");
  EXPECT_EQ(r.standardError, "err\n");
  EXPECT_TRUE(r.outputComplete);
  EXPECT_FALSE(r.succeeded());
  EXPECT_TRUE(runShell("exit 0").succeeded());
  EXPECT_EQ(test::openDescriptorCount(), before);
  expectNoChildrenLeft();
}

TEST(ProcessRunnerTest, ReportsTheSignalThatEndedTheChild) {
  ProcessResult r = runShell("kill -TERM $$");
  EXPECT_EQ(r.terminationSignal, SIGTERM);
  EXPECT_FALSE(r.succeeded());
  expectNoChildrenLeft();
}

TEST(ProcessRunnerTest, FeedsStandardInputFromDataOrNothing) {
  std::string data(1 << 20, 'x');  // larger than a pipe buffer
  data[5] = '\0';
  data.back() = '\xff';
  ProcessRequest request;
  request.executable = "/bin/cat";
  request.standardInput = data;
  ProcessResult r = SystemProcessRunner().run(request);
  EXPECT_EQ(r.standardOutput, data);
  EXPECT_TRUE(r.succeeded());

  request.standardInput.reset();  // /dev/null: cat ends at once
  r = SystemProcessRunner().run(request);
  EXPECT_EQ(r.standardOutput, "");
  EXPECT_TRUE(r.succeeded());
}

TEST(ProcessRunnerTest, AChildThatStopsReadingItsInputDoesNotHurtTheRunner) {
  ProcessRequest request;
  request.executable = "/bin/true";
  request.standardInput = std::string(8 << 20, 'y');
  ProcessResult r = SystemProcessRunner().run(request);
  EXPECT_TRUE(r.succeeded());
}

TEST(ProcessRunnerTest, PassesExactlyTheGivenEnvironmentAndFolder) {
  test::TempTree tree;
  ProcessRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", "env; pwd"};
  request.environment = std::map<std::string, std::string>{{"BM_ONE", "a b"}, {"PATH", "/usr/bin:/bin"}};
  request.workingDirectory = tree.root();
  ProcessResult r = SystemProcessRunner().run(request);
  EXPECT_NE(r.standardOutput.find("BM_ONE=a b\n"), std::string::npos);
  EXPECT_EQ(r.standardOutput.find("HOME="), std::string::npos) << r.standardOutput;
  EXPECT_NE(r.standardOutput.find(tree.root() + "\n"), std::string::npos);
}

TEST(ProcessRunnerTest, KeepsOutputUpToTheCapAndDrainsTheRest) {
  ProcessRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", "head -c 300000 /dev/zero; echo done >&2"};
  request.outputCap = 1000;
  ProcessResult r = SystemProcessRunner().run(request);
  EXPECT_EQ(r.standardOutput.size(), 1000u);
  EXPECT_TRUE(r.outputTruncated);
  EXPECT_EQ(r.standardError, "done\n");
  EXPECT_TRUE(r.outputComplete);
  EXPECT_TRUE(r.succeeded());
}

TEST(ProcessRunnerTest, RunsTheChildInItsOwnProcessGroup) {
  ProcessResult r = runShell("cut -d' ' -f5 /proc/$$/stat");
  EXPECT_EQ(r.standardOutput, std::to_string(r.processId) + "\n");
}

// Whether or not the program got to start, the deadline ends the run.
TEST(ProcessRunnerTest, TimesOutAtTheDeadline) {
  ProcessResult r = runShell("sleep 86400", 100ms);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.cancelled);
  EXPECT_FALSE(r.outputComplete);
  EXPECT_FALSE(r.succeeded());
  expectNoChildrenLeft();
}

// A run ends (a stop and the deadline take the same way out) even when a
// grandchild holds the pipe; the grandchild ends with it. Each script says
// on $1 once its grandchild runs, and the run is stopped then.
TEST(ProcessRunnerTest, EndsEvenWhenAGrandchildHoldsThePipe) {
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      // The grandchild would hold the pipe for a day: a run that waited for
      // it would never return.
      {"child exits, grandchild keeps stdout", "sleep 86400 & echo $! > \"$1\"; exit 0"},
      {"child and grandchild both wait", "sleep 86400 & echo $! > \"$1\"; sleep 86400"},
      {"child ignores SIGTERM", "trap '' TERM; sleep 86400 & echo $! > \"$1\"; while :; do sleep 1; done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    Signal started(tree.path("started"));
    std::stop_source stop;
    StopOnSignal stopper(started, stop);
    ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", c.script, "sh", started.path()};
    request.timeout = 86400s;
    request.terminationGrace = 200ms;
    ProcessResult r = SystemProcessRunner().run(request, stop.get_token());
    const std::optional<std::string> line = stopper.line();
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.outputComplete);
    EXPECT_FALSE(r.succeeded());
    ASSERT_TRUE(line) << r.standardError;
    const pid_t grandchild = std::atoi(line->c_str());
    ASSERT_GT(grandchild, 0) << *line;
    EXPECT_TRUE(processEnds(grandchild));
    expectNoChildrenLeft();
  }
}

// A program that answers and exits while a helper it started keeps its
// output open ends with its own status once the grace after its exit has
// passed, long before the deadline; the helper is ended with it.
TEST(ProcessRunnerTest, EndsARunHeldOpenAfterTheChildExited) {
  ProcessRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", "sleep 60 & echo $!; echo answer; exit 0"};
  request.timeout = 60s;
  request.terminationGrace = 200ms;
  request.afterExitGrace = 300ms;
  ProcessResult r = SystemProcessRunner().run(request);
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.outputHeldOpen);
  EXPECT_FALSE(r.outputComplete);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.succeeded());
  EXPECT_NE(r.standardOutput.find("\nanswer\n"), std::string::npos) << r.standardOutput;
  pid_t helper = std::atoi(r.standardOutput.c_str());
  ASSERT_GT(helper, 0);
  EXPECT_TRUE(processEnds(helper));
  expectNoChildrenLeft();

  request.arguments = {"-c", "echo quick"};  // streams close with the child: not held open
  r = SystemProcessRunner().run(request);
  EXPECT_FALSE(r.outputHeldOpen);
  EXPECT_TRUE(r.outputComplete);
}

// A child that moved itself into another process group (here: its parent's)
// is out of reach of the group signals; it is still ended on time.
TEST(ProcessRunnerTest, EndsAChildThatLeftItsProcessGroup) {
  auto perl = findExecutable("perl");
  if (!perl) GTEST_SKIP() << "perl is not installed";
  ProcessRequest request;
  test::TempTree tree;
  Signal moved(tree.path("moved"));
  std::stop_source stop;
  StopOnSignal stopper(moved, stop);
  request.executable = *perl;
  request.arguments = {"-e",
                       "$SIG{TERM} = 'IGNORE'; setpgrp(0, getpgrp(getppid())) or die; open(my $s, '>', $ARGV[0]) "
                       "or die; print $s \"moved\\n\"; close($s); sleep 86400",
                       moved.path()};
  request.timeout = 86400s;
  request.terminationGrace = 200ms;
  // Not ended, the child would sleep for a day.
  ProcessResult r = SystemProcessRunner().run(request, stop.get_token());
  EXPECT_EQ(stopper.line(), "moved") << r.standardError;
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.terminationSignal, SIGKILL);
  expectNoChildrenLeft();
}

// When the child's end cannot be learnt (here: the process reaps its children
// on its own), the run does not pass for a success.
TEST(ProcessRunnerTest, AnEndItCouldNotLearnIsNoSuccess) {
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
  ProcessResult r = runShell("exit 3");
  sigaction(SIGCHLD, &saved, nullptr);
  EXPECT_TRUE(r.launched);
  EXPECT_FALSE(r.succeeded());
  EXPECT_NE(r.exitStatus, 0);
}

TEST(ProcessRunnerTest, StopsWhenCancelled) {
  // Neither the child nor the deadline would end it within a day.
  ProcessResult r = runShell("sleep 86400", 86400s, test::stoppedToken());
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.timedOut);
  EXPECT_FALSE(r.outputComplete);
  EXPECT_EQ(r.terminationSignal, SIGTERM);
  expectNoChildrenLeft();
}

TEST(ProcessRunnerTest, NamesTheProgramThatCouldNotStart) {
  struct Case {
    std::string executable;
    std::string error;
  };
  test::TempTree tree;
  std::string plain = tree.file("not-executable", "#!/bin/sh\n", 0644);
  const Case cases[] = {
      {"/nonexistent/brindlemoor-tool", "Running /nonexistent/brindlemoor-tool: No such file or directory"},
      {"git", "Running git: not a path to a program"},
      {plain, "Running " + plain + ": Permission denied"},
  };
  for (const Case& c : cases) {
    ProcessRequest request;
    request.executable = c.executable;
    ProcessResult r = SystemProcessRunner().run(request);
    EXPECT_FALSE(r.launched);
    EXPECT_EQ(r.launchError, c.error);
    EXPECT_FALSE(r.succeeded());
  }
  ProcessRequest request;
  request.executable = "/bin/true";
  request.workingDirectory = tree.path("missing");
  EXPECT_EQ(SystemProcessRunner().run(request).launchError,
            "Running /bin/true: the working folder " + tree.path("missing") + ": No such file or directory");
  expectNoChildrenLeft();
}

TEST(ProcessRunnerTest, LaunchesDetachedProgramsAndReportsEarlyFailures) {
  test::TempTree tree;
  ProcessRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", "exit 4"};
  EXPECT_EQ(launchDetached(request), "Running /bin/sh: ended with status 4");
  // Still running after the look: left to run (a launcher that waited for
  // it would wait a day).
  Signal started(tree.path("started"));
  request.arguments = {"-c", "echo $$ > \"$1\"; exec sleep 86400", "sh", started.path()};
  EXPECT_EQ(launchDetached(request, 300ms), std::nullopt);
  const std::optional<std::string> line = started.wait();
  ASSERT_TRUE(line);
  const pid_t pid = std::atoi(line->c_str());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(getsid(pid), pid);  // its own session
  kill(pid, SIGKILL);
  ASSERT_TRUE(processEnds(pid));
  expectReaped(pid);
  request.executable = "/nonexistent/opener";
  EXPECT_EQ(launchDetached(request), "Running /nonexistent/opener: No such file or directory");
}

// Programs still running after the launcher's look are all waited for by
// one thread of the launcher's, not one each, and each is reaped as it ends.
TEST(ProcessRunnerTest, ProgramsLeftRunningShareOneWaiter) {
  test::TempTree tree;
  Signal started(tree.path("started"));
  ProcessRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", "echo $$ > \"$1\"; exec sleep 86400", "sh", started.path()};
  const size_t before = threadCount();
  std::vector<pid_t> pids;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(launchDetached(request, 0ms), std::nullopt);
    const std::optional<std::string> line = started.wait();
    ASSERT_TRUE(line);
    pids.push_back(std::atoi(line->c_str()));
    ASSERT_GT(pids.back(), 0);
  }
  EXPECT_LE(threadCount(), before + 1);
  for (pid_t pid : pids) {
    kill(pid, SIGKILL);
    ASSERT_TRUE(processEnds(pid));
    expectReaped(pid);
  }
}

// Whatever a program started ends with its run, however the run ends and
// wherever the process went (another group, another session, a parent that
// left first). Each script writes the id of the process it leaves behind; a
// run that is stopped (the way a time-out ends it too) is stopped once the
// program has said on $2 that the id is written.
TEST(ProcessRunnerTest, NothingTheProgramStartedOutlivesItsRun) {
  enum class End { exits, stopped };
  struct Case {
    const char* name;
    const char* leaveBehind;  // $1: the file for the id
    End end;
  };
  const Case cases[] = {
      {"a helper running on after the program exited", "sleep 300 </dev/null >/dev/null 2>&1 & echo $! > \"$1\"",
       End::exits},
      {"a helper in a session of its own whose parent left at once",
       "setsid -f sh -c 'echo $$ > \"$0\"; exec sleep 300' \"$1\" </dev/null >/dev/null 2>&1", End::exits},
      {"a helper in a session of its own, the run stopped",
       "setsid -f sh -c 'echo $$ > \"$0\"; exec sleep 300' \"$1\" </dev/null >/dev/null 2>&1", End::stopped},
      {"a helper in a session of its own started in the background, the run stopped",
       "setsid sh -c 'echo $$ > \"$0\"; exec sleep 300' \"$1\" </dev/null >/dev/null 2>&1 &", End::stopped},
      {"a helper ignoring SIGTERM in a group of its own, the run stopped",
       "setsid sh -c 'trap \"\" TERM; echo $$ > \"$0\"; while :; do sleep 1; done' \"$1\" &", End::stopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    const std::string idFile = tree.path("id");
    Signal written(tree.path("written"));
    ProcessRequest request;
    request.executable = "/bin/sh";
    // The program waits for the id, then exits, or says so and waits for
    // its end.
    const std::string wait = c.end == End::exits ? "" : "; echo > \"$2\"; exec sleep 300";
    request.arguments = {"-c", std::string(c.leaveBehind) + "\nwhile [ ! -s \"$1\" ]; do sleep 0.01; done" + wait, "sh",
                         idFile, written.path()};
    request.timeout = 86400s;
    request.terminationGrace = 300ms;
    std::stop_source stop;
    std::optional<StopOnSignal> stopper;
    if (c.end == End::stopped) stopper.emplace(written, stop);
    ProcessResult r = SystemProcessRunner().run(request, stop.get_token());
    if (stopper) {
      EXPECT_TRUE(stopper->line()) << r.standardError;
    }
    EXPECT_EQ(r.succeeded(), c.end == End::exits) << r.standardError;
    EXPECT_EQ(r.cancelled, c.end == End::stopped);
    EXPECT_FALSE(r.timedOut);
    ASSERT_TRUE(test::pathExists(idFile)) << r.standardError;
    const pid_t left = std::atoi(test::readFile(idFile).c_str());
    ASSERT_GT(left, 0);
    // Ended and reaped before the run returned: no such process any more.
    const int alive = kill(left, 0);
    const int error = errno;
    EXPECT_NE(alive, 0);
    EXPECT_EQ(error, ESRCH);
    expectNoChildrenLeft();
  }
}

// Descriptors the app holds, even without close-on-exec, never reach the
// program: it has its three streams and nothing else.
TEST(ProcessRunnerTest, TheProgramGetsOnlyItsThreeStreams) {
  const int plain = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(plain, 3);
  ASSERT_EQ(::dup2(plain, 200), 200);
  const std::string script = "for fd in " + std::to_string(plain) +
                             " 200; do if [ -e /proc/$$/fd/$fd ]; then echo \"$fd is open\"; exit 1; fi; done";
  ProcessRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", script};
  ProcessResult r = SystemProcessRunner().run(request);
  EXPECT_TRUE(r.succeeded()) << r.standardOutput;
  EXPECT_EQ(r.standardOutput, "");
  EXPECT_EQ(launchDetached(request), std::nullopt) << "a detached program gets none either";
  ::close(200);
  ::close(plain);
}

// Runs started side by side on several threads (as the app's workers start
// git, the package tools and an assistant's program at once) each give
// their program its own three streams and nothing of another run: every
// program, alive while the others start, lists what it holds.
TEST(ProcessRunnerTest, ProgramsStartedSideBySideShareNoDescriptor) {
  constexpr int kRuns = 4;
  test::TempTree tree;
  Signal ready(tree.path("ready"));
  const std::string release = tree.path("release");
  std::vector<ProcessResult> results(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i)
    threads.emplace_back([&, i] {
      ProcessRequest request;
      request.executable = "/bin/sh";
      // Listed before anything else opens: its streams only. Then it stays
      // until every run has listed, so each starts while the others live.
      request.arguments = {"-c", "ls -l /proc/$$/fd; echo > \"$1\"; while [ ! -e \"$2\" ]; do sleep 0.01; done", "sh",
                           ready.path(), release};
      request.standardInput = std::string("input");
      request.timeout = 120s;
      results[static_cast<size_t>(i)] = SystemProcessRunner().run(request);
      // One that ended before the release never listed: nothing more waits.
      if (!test::pathExists(release)) ready.cancel();
    });
  int listed = 0;
  while (listed < kRuns && ready.wait()) ++listed;
  tree.file("release");
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(listed, kRuns);

  std::map<std::string, int> holders;  // each stream, and how many programs hold it
  for (const ProcessResult& r : results) {
    EXPECT_TRUE(r.succeeded()) << r.standardError;
    std::vector<std::string> held;
    std::istringstream lines(r.standardOutput);
    for (std::string line; std::getline(lines, line);) {
      const size_t arrow = line.find(" -> ");
      if (arrow == std::string::npos) continue;
      const size_t space = line.rfind(' ', arrow - 1);
      held.push_back(line.substr(space + 1, arrow - space - 1));
      ++holders[line.substr(arrow + 4)];
    }
    EXPECT_EQ(held, (std::vector<std::string>{"0", "1", "2"})) << r.standardOutput;
  }
  for (const auto& [stream, count] : holders) EXPECT_EQ(count, 1) << stream << " is held by " << count << " programs";
  expectNoChildrenLeft();
}

TEST(ProcessRunnerTest, FindsExecutablesOnlyInAbsoluteSearchFolders) {
  test::TempTree tree;
  tree.file("a/tool", "", 0644);
  std::string wanted = tree.file("b/tool", "", 0755);
  tree.file("c/other", "", 0755);
  EXPECT_EQ(findExecutable("tool", tree.path("a") + ":" + tree.path("b")), wanted);
  EXPECT_EQ(findExecutable("other", tree.path("a") + "::relative:" + tree.path("b")), std::nullopt);
  EXPECT_EQ(findExecutable(wanted), wanted);
  EXPECT_EQ(findExecutable(tree.path("a/tool")), std::nullopt);
  EXPECT_TRUE(findExecutable("sh").has_value());
}

}  // namespace
}  // namespace bm
