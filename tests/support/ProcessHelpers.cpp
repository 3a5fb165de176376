/*
 * Runs test bodies in forked children, so that giving up root or being killed does not touch the
 * test process itself. The child's exit status carries the verdict back: 0 when the body returned
 * true, 1 when it returned false, 3 when the child failed before reaching the body. Children leave
 * through _exit, which skips the exit handlers and stdio flushing inherited from the parent.
 */
#include "support/ProcessHelpers.h"

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace bm::test {
namespace {
constexpr uid_t kNobody = 65534;

// lchown changes a symbolic link itself, not its target; returning 0 keeps nftw walking.
int chownEntry(const char* path, const struct stat*, int, struct FTW*) {
  lchown(path, kNobody, kNobody);
  return 0;
}
}  // namespace

bool runUnprivileged(const std::function<bool()>& body, std::string* whyNot) {
  // Pending output would otherwise be copied into the child and could be printed twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    if (whyNot) *whyNot = "fork failed";
    return false;
  }
  if (pid == 0) {
    if (geteuid() == 0) {
      // The groups go first: after setuid the process no longer has the right to change them.
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
    }
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (whyNot)
    *whyNot =
        WIFEXITED(status) && WEXITSTATUS(status) == 3 ? "could not drop privileges" : "checks failed in the child";
  return false;
}

bool permissionsAreEnforced() {
  char dir[] = "/tmp/bm-perm-XXXXXX";
  if (!mkdtemp(dir)) return false;
  // mkdtemp makes the folder 0700. Opened up, it lets the unprivileged child reach the file, so
  // that a refusal comes from the file's own mode.
  chmod(dir, 0777);
  std::string file = std::string(dir) + "/locked";
  int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0000);
  if (fd >= 0) close(fd);
  bool enforced = runUnprivileged([&] { return open(file.c_str(), O_RDONLY) < 0; });
  unlink(file.c_str());
  rmdir(dir);
  return enforced;
}

void giveToUnprivilegedUser(const std::string& path) {
  if (geteuid() != 0) return;
  nftw(path.c_str(), chownEntry, 64, FTW_PHYS);
}

ChildEnd runAndKillAfter(const std::function<bool()>& body, std::chrono::microseconds delay) {
  int started[2];
  if (pipe2(started, O_CLOEXEC) != 0) return ChildEnd::failed;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(started[0]);
    close(started[1]);
    return ChildEnd::failed;
  }
  if (pid == 0) {
    close(started[0]);
    const char go = 1;
    if (write(started[1], &go, 1) != 1) _exit(3);
    _exit(body() ? 0 : 1);
  }
  // With the parent's write end closed, a child that dies before writing gives end of file here
  // instead of a read that blocks forever.
  close(started[1]);
  char go = 0;
  const bool running = read(started[0], &go, 1) == 1;
  close(started[0]);
  if (running) {
    // Waits for the child's end, at most `delay`, then kills it.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // Splits microseconds into seconds and nanoseconds: 2,500,000 becomes 2 s and 500,000,000 ns.
    const timespec wait{static_cast<time_t>(delay.count() / 1'000'000),
                        static_cast<long>(delay.count() % 1'000'000) * 1000};
    pollfd exited{pidfd, POLLIN, 0};
    // A pidfd turns readable when its process ends, so 0 from ppoll means the delay ran out. The
    // child is not yet reaped, so its pid cannot have passed to another process.
    if (pidfd < 0 || ppoll(&exited, 1, &wait, nullptr) == 0) kill(pid, SIGKILL);
    if (pidfd >= 0) close(pidfd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // Judged by how the child really ended: one that finished just before the signal still counts as
  // finished.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ChildEnd::killed;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::finished : ChildEnd::failed;
}

}  // namespace bm::test
