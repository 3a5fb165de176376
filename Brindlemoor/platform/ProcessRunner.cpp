#include "platform/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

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

class SystemProcessRunner final : public ProcessRunner {
 public:
  ProcessResult run(const ProcessRequest& request, const std::stop_token& stop) override;
};

ProcessResult SystemProcessRunner::run(const ProcessRequest& request, const std::stop_token& stop) {
  ProcessResult result;
  auto refuse = [&](const std::string& why) {
    result.launchError = "Running " + request.executable + ": " + why;
    return result;
  };
  if (request.executable.find('/') == std::string::npos) return refuse("not a path to a program");
  if (!request.workingDirectory.empty()) {
    struct stat st;
    if (::stat(request.workingDirectory.c_str(), &st) != 0)
      return refuse("the working folder " + request.workingDirectory + ": " + systemErrorText(errno));
    if (!S_ISDIR(st.st_mode)) return refuse("the working folder " + request.workingDirectory + " is not a folder");
  }

  Pipe out, err, in;
  if (!out.open() || !err.open() || (request.standardInput && !in.open()))
    return refuse("cannot make a pipe: " + systemErrorText(errno));

  SpawnActions actions;
  if (request.standardInput)
    posix_spawn_file_actions_adddup2(actions.get(), in.read.get(), STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), STDERR_FILENO);
  if (!request.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(actions.get(), request.workingDirectory.c_str());
  SpawnAttributes attributes;

  SpawnVectors vectors(request);
  pid_t pid = 0;
  int spawned =
      ::posix_spawn(&pid, request.executable.c_str(), actions.get(), attributes.get(), vectors.argv(), vectors.envp());
  if (spawned != 0) return refuse(systemErrorText(spawned));
  result.launched = true;
  result.processId = pid;
  out.write.reset();
  err.write.reset();
  in.read.reset();

  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  SigpipeGuard sigpipe;

  OutputStream streams[2] = {{std::move(out.read), &result.standardOutput, request.outputCap, &result.outputTruncated},
                             {std::move(err.read), &result.standardError, request.outputCap, &result.outputTruncated}};
  for (auto& s : streams) setNonBlocking(s.fd.get());
  InputStream input{std::move(in.write), request.standardInput ? &*request.standardInput : nullptr};
  if (input.fd) {
    setNonBlocking(input.fd.get());
    if (input.data->empty()) input.fd.reset();
  }

  const auto deadline = Clock::now() + request.timeout;
  bool exited = false;

  // Polls the streams, the child's exit and the input until `until`, or while
  // `keepGoing` holds.
  auto pump = [&](Clock::time_point until, int slice) {
    pollfd fds[4];
    int count = 0;
    int outIndex[2] = {-1, -1};
    for (int i = 0; i < 2; ++i)
      if (streams[i].open()) {
        outIndex[i] = count;
        fds[count++] = {streams[i].fd.get(), POLLIN, 0};
      }
    int inIndex = -1, pidIndex = -1;
    if (input.fd) {
      inIndex = count;
      fds[count++] = {input.fd.get(), POLLOUT, 0};
    }
    if (!exited && pidfd) {
      pidIndex = count;
      fds[count++] = {pidfd.get(), POLLIN, 0};
    }
    int wait = millisecondsUntil(until);
    if (slice > 0) wait = std::min(wait, slice);
    if (!exited && !pidfd) wait = std::min(wait, 20);
    int ready = ::poll(fds, static_cast<nfds_t>(count), wait);
    if (ready < 0 && errno != EINTR) ready = 0;
    for (int i = 0; i < 2; ++i)
      if (outIndex[i] >= 0 && fds[outIndex[i]].revents) streams[i].readAvailable();
    if (inIndex >= 0 && fds[inIndex].revents) {
      input.writeSome();
      if (input.brokenPipe) sigpipe.consumeOnExit();
    }
    if (!exited && (pidIndex >= 0 ? fds[pidIndex].revents != 0 : childHasExited(pid))) exited = true;
    if (exited) input.fd.reset();
  };
  auto finished = [&] { return exited && !streams[0].open() && !streams[1].open(); };

  const int cancelSlice = stop.stop_possible() ? 50 : 0;
  std::optional<Clock::time_point> heldOpenEnd;
  while (!finished()) {
    if (stop.stop_requested()) {
      result.cancelled = true;
      break;
    }
    if (Clock::now() >= deadline) {
      result.timedOut = true;
      break;
    }
    if (exited && request.afterExitGrace && !heldOpenEnd) heldOpenEnd = Clock::now() + *request.afterExitGrace;
    if (heldOpenEnd && Clock::now() >= *heldOpenEnd) {
      result.outputHeldOpen = true;
      break;
    }
    pump(heldOpenEnd ? std::min(deadline, *heldOpenEnd) : deadline, cancelSlice);
  }

  if (result.timedOut || result.cancelled || result.outputHeldOpen) {
    // The child stays unreaped until the end, so its process group id cannot
    // be reused while we signal it. A child that moved to another group is
    // signalled by itself as well, or waiting for it could last forever.
    auto signalAll = [pid](int signal) {
      ::kill(-pid, signal);
      if (::getpgid(pid) != pid) ::kill(pid, signal);
    };
    signalAll(SIGTERM);
    const auto graceEnd = Clock::now() + request.terminationGrace;
    while (!finished() && Clock::now() < graceEnd) pump(graceEnd, 0);
    signalAll(SIGKILL);
  }

  int status = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // Without its status (reaped elsewhere) the end stays unknown: exitStatus -1.
  if (waited == pid && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (waited == pid && WIFSIGNALED(status)) result.terminationSignal = WTERMSIG(status);
  result.outputComplete =
      streams[0].eof && streams[1].eof && !result.timedOut && !result.cancelled && !result.outputHeldOpen;
  return result;
}

}  // namespace

ProcessRunner& ProcessRunner::system() {
  static SystemProcessRunner runner;
  return runner;
}

std::optional<std::string> launchDetached(const ProcessRequest& request, std::chrono::milliseconds wait) {
  auto error = [&](const std::string& why) {
    return std::optional<std::string>("Running " + request.executable + ": " + why);
  };
  if (request.executable.find('/') == std::string::npos) return error("not a path to a program");
  SpawnActions actions;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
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
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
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
