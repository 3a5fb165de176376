#include "platform/ProcessRunner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"

extern char** environ;

namespace bm {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.reset(fds[0]);
    write.reset(fds[1]);
    return true;
  }
};

void setNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One output stream of the child, kept up to the cap and drained beyond it.
struct OutputStream {
  UniqueFd fd;
  std::string* text = nullptr;
  size_t cap = 0;
  bool* truncated = nullptr;
  bool eof = false;

  bool open() const { return fd.valid(); }

  void readAvailable() {
    char buffer[65536];
    while (true) {
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n > 0) {
        size_t room = cap > text->size() ? cap - text->size() : 0;
        size_t keep = std::min(room, static_cast<size_t>(n));
        text->append(buffer, keep);
        if (keep < static_cast<size_t>(n)) *truncated = true;
        continue;
      }
      if (n == 0) {
        eof = true;
        fd.reset();
      } else if (errno == EINTR) {
        continue;
      } else if (errno != EAGAIN) {
        fd.reset();  // a read error: the stream ends without EOF
      }
      return;
    }
  }
};

// Feeds the child's standard input without blocking.
struct InputStream {
  UniqueFd fd;
  const std::string* data = nullptr;
  size_t written = 0;
  bool brokenPipe = false;

  void writeSome() {
    while (written < data->size()) {
      ssize_t n = ::write(fd.get(), data->data() + written, data->size() - written);
      if (n > 0) {
        written += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n < 0 && errno == EPIPE) brokenPipe = true;
      break;
    }
    fd.reset();
  }
};

// Blocks SIGPIPE on this thread while a run writes to a child that may have
// gone; a SIGPIPE raised here is consumed before the mask is restored.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SigpipeGuard() {
    if (consume_ && !sigismember(&old_, SIGPIPE)) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGPIPE);
      timespec zero{};
      while (sigtimedwait(&set, nullptr, &zero) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void consumeOnExit() { consume_ = true; }

 private:
  sigset_t old_;
  bool consume_ = false;
};

int millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count() + 1;
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

bool childHasExited(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    // Own process group, so the whole group can be signalled; default
    // signal handling and an empty mask whatever this thread has.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes_, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes_, &all);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// argv and envp of a request, alive as long as this object.
class SpawnVectors {
 public:
  explicit SpawnVectors(const ProcessRequest& request) {
    argv_.push_back(const_cast<char*>(request.executable.c_str()));
    for (const std::string& a : request.arguments) argv_.push_back(const_cast<char*>(a.c_str()));
    argv_.push_back(nullptr);
    if (!request.environment) return;
    strings_.reserve(request.environment->size());
    for (const auto& [name, value] : *request.environment) strings_.push_back(name + "=" + value);
    for (std::string& entry : strings_) envp_.push_back(entry.data());
    envp_.push_back(nullptr);
  }
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.empty() ? environ : envp_.data(); }

 private:
  std::vector<char*> argv_;
  std::vector<std::string> strings_;
  std::vector<char*> envp_;
};

// What the runner's helper process tells the runner.
struct Report {
  enum Kind : int { started = 1, notStarted, ended };
  int kind = 0;
  int value = 0;  // started: the child's id; notStarted: errno; ended: its wait status
};

// What the runner tells its helper.
constexpr char kTerminate = 't';  // SIGTERM to every process of the run
constexpr char kKill = 'k';       // SIGKILL to every one, reap them all, leave
constexpr char kFinish = 'f';     // the run is over: SIGTERM to what is left, SIGKILL after the grace, leave

// The runner's helper process: a child subreaper that starts the program
// and holds every process the program leaves behind, so that all of them
// are found and ended when the run ends. It is forked from a process that
// may have other threads (holding locks of the allocator, say), so from the
// fork to its end it makes system calls only: no allocation, no library
// state.
class RunHelper {
 public:
  struct Setup {
    const char* executable;
    posix_spawn_file_actions_t* actions;
    posix_spawnattr_t* attributes;
    char* const* argv;
    char* const* envp;
    int keep[5];  // the descriptors it needs (-1: none): the child's three streams, control, report
    int control;
    int report;
    int graceMilliseconds;
  };

  [[noreturn]] static void run(const Setup& setup) { RunHelper(setup).serve(); }

 private:
  explicit RunHelper(const Setup& setup) : setup_(setup) {}

  [[noreturn]] void serve() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
      if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &standard, nullptr);
    sigset_t heard;
    sigemptyset(&heard);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&heard, signal);
    sigset_t blocked = heard;
    sigaddset(&blocked, SIGPIPE);  // a runner gone makes a write fail, not this process
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    // Out of the app's process group: a terminal's ^C reaches the app,
    // whose end closes the control pipe.
    ::setpgid(0, 0);
    closeAllBut(setup_.keep, 5);
    signals_ = ::signalfd(-1, &heard, SFD_CLOEXEC | SFD_NONBLOCK);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, setup_.executable, setup_.actions, setup_.attributes, setup_.argv, setup_.envp);
    for (int i = 0; i < 3; ++i)
      if (setup_.keep[i] >= 0) ::close(setup_.keep[i]);
    if (spawned != 0) {
      tell(Report::notStarted, spawned);
      ::_exit(0);
    }
    child_ = child;
    tell(Report::started, child);

    long finishBy = -1;
    for (;;) {
      pollfd fds[2] = {{setup_.control, POLLIN, 0}, {signals_, POLLIN, 0}};
      int wait = finishBy < 0 ? -1 : static_cast<int>(std::max(0L, finishBy - now()));
      if (signals_ < 0) wait = wait < 0 ? 50 : std::min(wait, 50);  // no signalfd: reap by the clock
      ::poll(fds, signals_ >= 0 ? 2 : 1, wait);
      if (heardEndingSignal()) killAllAndLeave();
      reap();
      if (fds[0].revents != 0) {
        char command = 0;
        const ssize_t n = ::read(setup_.control, &command, 1);
        if (n < 0 && errno == EINTR) continue;
        // A kill, anything unknown, or the runner gone (end of file) ends
        // it all at once.
        if (n != 1 || (command != kTerminate && command != kFinish)) killAllAndLeave();
        signalAll(SIGTERM);
        if (command == kFinish) finishBy = now() + setup_.graceMilliseconds;
      }
      if (finishBy >= 0 && (!hasChildren() || now() >= finishBy)) killAllAndLeave();
    }
  }

  static long now() {
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec * 1000L + time.tv_nsec / 1'000'000;
  }

  void tell(int kind, int value) const {
    const Report report{kind, value};
    ssize_t written = 0;
    while ((written = ::write(setup_.report, &report, sizeof report)) < 0 && errno == EINTR) {
    }
  }

  // Closes every descriptor but the `count` in `keep` (-1 entries ignored).
  static void closeAllBut(const int* keep, int count) {
    int sorted[8];
    int n = 0;
    for (int i = 0; i < count; ++i)
      if (keep[i] >= 0) sorted[n++] = keep[i];
    for (int i = 1; i < n; ++i)  // a handful: sorted by insertion
      for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) std::swap(sorted[j - 1], sorted[j]);
    unsigned from = 0;
    for (int i = 0; i <= n; ++i) {
      const unsigned to = i < n ? static_cast<unsigned>(sorted[i]) : ~0U;
      if (to > from) closeRange(from, to - 1);
      if (i < n) from = to + 1;
    }
  }

  static void closeRange(unsigned first, unsigned last) {
    if (::syscall(SYS_close_range, first, last, 0) == 0) return;
    rlimit limit{};
    const unsigned end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                             ? static_cast<unsigned>(std::min<rlim_t>(limit.rlim_cur, 1u << 20))
                             : 65536u;
    for (unsigned fd = first; fd <= last && fd < end; ++fd) ::close(static_cast<int>(fd));
  }

  bool heardEndingSignal() {
    signalfd_siginfo info[8];
    bool ending = false;
    ssize_t n = 0;
    while (signals_ >= 0 && (n = ::read(signals_, info, sizeof info)) > 0)
      for (size_t i = 0; i < static_cast<size_t>(n) / sizeof info[0]; ++i)
        if (info[i].ssi_signo != SIGCHLD) ending = true;
    return ending;
  }

  // Reaps every process that has ended; the program's own end is reported.
  void reap() {
    int status = 0;
    pid_t pid = 0;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0)
      if (pid == child_) {
        child_ = 0;
        tell(Report::ended, status);
      }
  }

  static bool hasChildren() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
  }

  // Signals the program's process group and every descendant of this
  // process, wherever they moved to (another group, another session).
  void signalAll(int signal) const {
    // The group only while the program is unreaped: its id cannot have been
    // reused for another group until then.
    if (child_ > 0) ::kill(-child_, signal);
    forEachDescendant([signal](pid_t pid) { ::kill(pid, signal); });
  }

  [[noreturn]] void killAllAndLeave() {
    // Killed processes cannot start others; their children come to this
    // process once their parents are gone, so the rounds end. A process
    // that cannot die (stuck in the kernel) is given up on after a while.
    const long giveUpAt = now() + 10'000;
    for (;;) {
      signalAll(SIGKILL);
      reap();
      if (!hasChildren() || now() >= giveUpAt) break;
      pollfd fd{signals_, POLLIN, 0};
      ::poll(&fd, signals_ >= 0 ? 1 : 0, 20);
      heardEndingSignal();
    }
    ::_exit(0);
  }

  // Calls `visit` for every descendant of this process found in /proc.
  template <typename Visit>
  void forEachDescendant(Visit visit) const {
    constexpr int kCapacity = 4096;
    pid_t pids[kCapacity];
    pid_t parents[kCapacity];
    bool inside[kCapacity] = {};
    const int count = readProcessTable(pids, parents, kCapacity);
    pid_t found[kCapacity];
    int foundCount = 0;
    found[foundCount++] = ::getpid();
    for (bool grew = true; grew;) {
      grew = false;
      for (int i = 0; i < count; ++i) {
        if (inside[i]) continue;
        for (int j = 0; j < foundCount; ++j)
          if (found[j] == parents[i] && foundCount < kCapacity) {
            inside[i] = grew = true;
            found[foundCount++] = pids[i];
            visit(pids[i]);
            break;
          }
      }
    }
  }

  // Every process's id and its parent's, from /proc/<pid>/stat.
  static int readProcessTable(pid_t* pids, pid_t* parents, int capacity) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return 0;
    int count = 0;
    alignas(dirent64) char entries[8192];
    ssize_t n = 0;
    while (count < capacity && (n = ::getdents64(proc, entries, sizeof entries)) > 0) {
      for (ssize_t at = 0; at < n && count < capacity;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        pid_t parent = 0;
        if (parseNumber(entry->d_name, &pids[count]) && readParent(proc, entry->d_name, &parent))
          parents[count++] = parent;
      }
    }
    ::close(proc);
    return count;
  }

  static bool parseNumber(const char* text, pid_t* value) {
    if (*text == '\0') return false;
    long number = 0;
    for (; *text != '\0'; ++text) {
      if (*text < '0' || *text > '9' || number > (1L << 30)) return false;
      number = number * 10 + (*text - '0');
    }
    *value = static_cast<pid_t>(number);
    return true;
  }

  // "<pid> (<name>) <state> <parent> …"; the name may hold ") ".
  static bool readParent(int proc, const char* name, pid_t* parent) {
    char path[48] = {};
    size_t length = 0;
    for (size_t i = 0; name[i] != '\0' && length + 6 < sizeof path; ++i) path[length++] = name[i];
    for (const char* tail = "/stat"; *tail != '\0'; ++tail) path[length++] = *tail;
    const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    const char* end = nullptr;
    for (const char* at = text; *at != '\0'; ++at)
      if (*at == ')') end = at;
    if (end == nullptr || end[1] != ' ' || end[2] == '\0' || end[3] != ' ') return false;
    char number[16] = {};
    for (size_t i = 0; i + 1 < sizeof number && end[4 + i] >= '0' && end[4 + i] <= '9'; ++i) number[i] = end[4 + i];
    return parseNumber(number, parent);
  }

  const Setup& setup_;
  int signals_ = -1;
  pid_t child_ = 0;
};

// One run of a program, step by step: spawn it through the helper, pump its
// streams and the helper's reports until it ends, its time is up or it is
// stopped, end what is left of it, and collect how it went.
class ProcessRun {
 public:
  ProcessRun(const ProcessRequest& request, const std::stop_token& stop) : request_(request), stop_(stop) {}
  ProcessRun(const ProcessRun&) = delete;
  ProcessRun& operator=(const ProcessRun&) = delete;

  ProcessResult run() {
    if (std::optional<std::string> why = refusal()) return refused(*why);
    if (std::optional<std::string> why = spawn()) return refused(*why);
    if (std::optional<std::string> why = awaitStart()) return refused(*why);
    openStreams();
    pumpUntilEnd();
    if (result_.timedOut || result_.cancelled || result_.outputHeldOpen)
      endProgram();
    else
      finishHelper(kFinish);  // it ended, its streams closed: what it left running ends now
    collect();
    return std::move(result_);
  }

 private:
  ProcessResult refused(const std::string& why) {
    result_.launchError = "Running " + request_.executable + ": " + why;
    return result_;
  }

  // Why the request cannot run at all, before anything starts.
  std::optional<std::string> refusal() const {
    if (request_.executable.find('/') == std::string::npos) return "not a path to a program";
    if (request_.workingDirectory.empty()) return std::nullopt;
    struct stat st;
    if (::stat(request_.workingDirectory.c_str(), &st) != 0)
      return "the working folder " + request_.workingDirectory + ": " + systemErrorText(errno);
    if (!S_ISDIR(st.st_mode)) return "the working folder " + request_.workingDirectory + " is not a folder";
    return std::nullopt;
  }

  // Makes the pipes and forks the helper, which starts the program.
  std::optional<std::string> spawn() {
    if (!out_.open() || !err_.open() || (request_.standardInput && !in_.open()) || !control_.open() || !report_.open())
      return "cannot make a pipe: " + systemErrorText(errno);

    SpawnActions actions;
    if (request_.standardInput)
      posix_spawn_file_actions_adddup2(actions.get(), in_.read.get(), STDIN_FILENO);
    else
      posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), out_.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), err_.write.get(), STDERR_FILENO);
    // Nothing the app holds reaches the program, close-on-exec or not.
    posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    if (!request_.workingDirectory.empty())
      posix_spawn_file_actions_addchdir_np(actions.get(), request_.workingDirectory.c_str());
    SpawnAttributes attributes;
    SpawnVectors vectors(request_);

    const RunHelper::Setup setup{
        request_.executable.c_str(),
        actions.get(),
        attributes.get(),
        vectors.argv(),
        vectors.envp(),
        {in_.read.get(), out_.write.get(), err_.write.get(), control_.read.get(), report_.write.get()},
        control_.read.get(),
        report_.write.get(),
        static_cast<int>(std::clamp<long long>(request_.terminationGrace.count(), 0, 1 << 30))};
    helper_ = ::fork();
    if (helper_ == 0) RunHelper::run(setup);
    if (helper_ < 0) return "cannot start: " + systemErrorText(errno);
    out_.write.reset();
    err_.write.reset();
    in_.read.reset();
    control_.read.reset();
    report_.write.reset();
    sigpipe_.emplace();
    return std::nullopt;
  }

  // The helper says whether the program started.
  std::optional<std::string> awaitStart() {
    readReport();
    if (result_.processId == 0) {
      finishHelper(kKill);
      return startError_ ? systemErrorText(*startError_) : std::string("the program did not start");
    }
    result_.launched = true;
    setNonBlocking(report_.read.get());
    return std::nullopt;
  }

  void openStreams() {
    streams_[0] = {std::move(out_.read), &result_.standardOutput, request_.outputCap, &result_.outputTruncated};
    streams_[1] = {std::move(err_.read), &result_.standardError, request_.outputCap, &result_.outputTruncated};
    for (auto& s : streams_) setNonBlocking(s.fd.get());
    input_ = {std::move(in_.write), request_.standardInput ? &*request_.standardInput : nullptr};
    if (input_.fd) {
      setNonBlocking(input_.fd.get());
      if (input_.data->empty()) input_.fd.reset();
    }
  }

  // The helper reports how the program started and later how it ended; the
  // end of its pipe is the helper's own end. False when nothing more is
  // there to read now.
  bool readReport() {
    Report message;
    ssize_t n = 0;
    while ((n = ::read(report_.read.get(), &message, sizeof message)) < 0 && errno == EINTR) {
    }
    if (n < 0 && errno == EAGAIN) return false;
    if (n != static_cast<ssize_t>(sizeof message)) {
      helperDone_ = true;
      return false;
    }
    if (message.kind == Report::started) result_.processId = message.value;
    if (message.kind == Report::notStarted) startError_ = message.value;
    if (message.kind == Report::ended) waitStatus_ = message.value;
    return true;
  }

  // Tells the helper `command`, waits for its last report and reaps it.
  void finishHelper(char command) {
    if (!helperDone_) {
      if (::write(control_.write.get(), &command, 1) < 0 && errno == EPIPE) sigpipe_->consumeOnExit();
      ::fcntl(report_.read.get(), F_SETFL, ::fcntl(report_.read.get(), F_GETFL) & ~O_NONBLOCK);
      while (!helperDone_) readReport();
    }
    while (::waitpid(helper_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  bool exited() const { return waitStatus_.has_value() || helperDone_; }
  bool finished() const { return exited() && !streams_[0].open() && !streams_[1].open(); }

  // Polls the streams, the helper's reports and the input until `until`, or
  // for `slice` milliseconds at most when it is above 0.
  void pump(Clock::time_point until, int slice) {
    pollfd fds[4];
    int count = 0;
    int outIndex[2] = {-1, -1};
    for (int i = 0; i < 2; ++i)
      if (streams_[i].open()) {
        outIndex[i] = count;
        fds[count++] = {streams_[i].fd.get(), POLLIN, 0};
      }
    int inIndex = -1, reportIndex = -1;
    if (input_.fd) {
      inIndex = count;
      fds[count++] = {input_.fd.get(), POLLOUT, 0};
    }
    if (!helperDone_) {
      reportIndex = count;
      fds[count++] = {report_.read.get(), POLLIN, 0};
    }
    int wait = millisecondsUntil(until);
    if (slice > 0) wait = std::min(wait, slice);
    int ready = ::poll(fds, static_cast<nfds_t>(count), wait);
    if (ready < 0 && errno != EINTR) ready = 0;
    for (int i = 0; i < 2; ++i)
      if (outIndex[i] >= 0 && fds[outIndex[i]].revents) streams_[i].readAvailable();
    if (inIndex >= 0 && fds[inIndex].revents) {
      input_.writeSome();
      if (input_.brokenPipe) sigpipe_->consumeOnExit();
    }
    if (reportIndex >= 0 && fds[reportIndex].revents)
      while (readReport()) {
      }
    if (exited()) input_.fd.reset();
  }

  // Pumps until the program has ended and its streams are closed, unless a
  // stop, the deadline or the end of the grace after its exit comes first.
  void pumpUntilEnd() {
    const auto deadline = Clock::now() + request_.timeout;
    const int cancelSlice = stop_.stop_possible() ? 50 : 0;
    std::optional<Clock::time_point> heldOpenEnd;
    while (!finished()) {
      if (stop_.stop_requested()) {
        result_.cancelled = true;
        break;
      }
      if (Clock::now() >= deadline) {
        result_.timedOut = true;
        break;
      }
      if (exited() && request_.afterExitGrace && !heldOpenEnd) heldOpenEnd = Clock::now() + *request_.afterExitGrace;
      if (heldOpenEnd && Clock::now() >= *heldOpenEnd) {
        result_.outputHeldOpen = true;
        break;
      }
      pump(heldOpenEnd ? std::min(deadline, *heldOpenEnd) : deadline, cancelSlice);
    }
  }

  // SIGTERM to the program's group and to every process it started,
  // wherever they went; a short grace; then SIGKILL to all.
  void endProgram() {
    if (::write(control_.write.get(), &kTerminate, 1) < 0 && errno == EPIPE) sigpipe_->consumeOnExit();
    const auto graceEnd = Clock::now() + request_.terminationGrace;
    while (!finished() && Clock::now() < graceEnd) pump(graceEnd, 0);
    finishHelper(kKill);
  }

  // Without its status (the helper ended first) the end stays unknown:
  // exitStatus -1.
  void collect() {
    if (waitStatus_ && WIFEXITED(*waitStatus_)) result_.exitStatus = WEXITSTATUS(*waitStatus_);
    if (waitStatus_ && WIFSIGNALED(*waitStatus_)) result_.terminationSignal = WTERMSIG(*waitStatus_);
    result_.outputComplete =
        streams_[0].eof && streams_[1].eof && !result_.timedOut && !result_.cancelled && !result_.outputHeldOpen;
  }

  const ProcessRequest& request_;
  const std::stop_token& stop_;
  ProcessResult result_;
  Pipe out_, err_, in_, control_, report_;
  pid_t helper_ = -1;
  std::optional<SigpipeGuard> sigpipe_;  // from the fork on
  std::optional<int> startError_;
  std::optional<int> waitStatus_;
  bool helperDone_ = false;
  OutputStream streams_[2];
  InputStream input_;
};

// Reaps the programs launchDetached left running, all on one thread,
// started on first use: it waits on their pidfds (and on a wake for a new
// one) and reaps each as it ends, however long the user keeps it open.
class DetachedReaper {
 public:
  static DetachedReaper& shared() {
    // Never destroyed: a program may outlive the app's own exit.
    static DetachedReaper* reaper = new DetachedReaper;
    return *reaper;
  }

  // `pid` is a child still running; `pidfd` its pidfd, or none (then it is
  // looked at by the clock).
  void adopt(pid_t pid, UniqueFd pidfd) {
    std::lock_guard guard(lock_);
    adopted_.push_back({pid, std::move(pidfd)});
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
  }

 private:
  struct Child {
    pid_t pid = 0;
    UniqueFd pidfd;
  };

  DetachedReaper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  [[noreturn]] void run() {
    std::vector<Child> children;
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard guard(lock_);
        for (Child& child : adopted_) children.push_back(std::move(child));
        adopted_.clear();
      }
      fds.assign(1, {wake_.get(), POLLIN, 0});
      bool unwatched = !wake_;
      for (const Child& child : children) {
        fds.push_back({child.pidfd.get(), POLLIN, 0});
        unwatched = unwatched || !child.pidfd;
      }
      // A negative descriptor is left out of the poll.
      ::poll(fds.data(), fds.size(), unwatched ? 100 : -1);
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t read = ::read(wake_.get(), &count, sizeof count);
      std::erase_if(children, [](const Child& child) {
        pid_t reaped = 0;
        while ((reaped = ::waitpid(child.pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
        }
        return reaped != 0;  // reaped, or no longer ours to reap
      });
    }
  }

  std::mutex lock_;
  std::vector<Child> adopted_;  // handed over, not yet watched
  UniqueFd wake_;               // an eventfd: a child was handed over
  std::thread thread_;
};

}  // namespace

ProcessResult SystemProcessRunner::run(const ProcessRequest& request, const std::stop_token& stop) {
  return ProcessRun(request, stop).run();
}

std::optional<std::string> launchDetached(const ProcessRequest& request, std::chrono::milliseconds wait) {
  auto error = [&](const std::string& why) {
    return std::optional<std::string>("Running " + request.executable + ": " + why);
  };
  if (request.executable.find('/') == std::string::npos) return error("not a path to a program");
  SpawnActions actions;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  if (!request.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(actions.get(), request.workingDirectory.c_str());
  SpawnAttributes attributes;
  short flags = 0;
  posix_spawnattr_getflags(attributes.get(), &flags);
  posix_spawnattr_setflags(attributes.get(), static_cast<short>((flags & ~POSIX_SPAWN_SETPGROUP) | POSIX_SPAWN_SETSID));

  SpawnVectors vectors(request);
  pid_t pid = 0;
  int spawned =
      ::posix_spawn(&pid, request.executable.c_str(), actions.get(), attributes.get(), vectors.argv(), vectors.envp());
  if (spawned != 0) return error(systemErrorText(spawned));

  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const auto deadline = Clock::now() + wait;
  while (!childHasExited(pid) && Clock::now() < deadline) {
    pollfd fd{pidfd.get(), POLLIN, 0};
    ::poll(&fd, pidfd ? 1 : 0, pidfd ? millisecondsUntil(deadline) : std::min(20, millisecondsUntil(deadline)));
  }
  if (!childHasExited(pid)) {
    DetachedReaper::shared().adopt(pid, std::move(pidfd));
    return std::nullopt;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (WIFSIGNALED(status)) return error("ended by signal " + std::to_string(WTERMSIG(status)));
  return error("ended with status " + std::to_string(WEXITSTATUS(status)));
}

std::optional<std::string> findExecutable(const std::string& name, const std::optional<std::string>& searchPath) {
  auto isExecutable = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  };
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return isExecutable(name) ? std::optional(name) : std::nullopt;
  std::string list;
  if (searchPath) {
    list = *searchPath;
  } else if (const char* path = std::getenv("PATH")) {
    list = path;
  }
  size_t at = 0;
  while (at <= list.size()) {
    size_t colon = list.find(':', at);
    std::string folder = list.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    // Empty and relative entries would search the current folder: skipped.
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
      if (isExecutable(candidate)) return candidate;
    }
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return std::nullopt;
}

}  // namespace bm
