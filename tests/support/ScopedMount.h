#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace bm::test {

// A mount on a folder for the life of the object (root only).
class ScopedMount {
 public:
  ScopedMount(const char* source, std::string where, const char* type, unsigned long flags, const char* options)
      : where_(std::move(where)) {
    mounted_ = ::mount(source, where_.c_str(), type, flags, options) == 0;
    if (!mounted_) why_ = std::string("cannot mount here: ") + std::strerror(errno);
  }
  ~ScopedMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& whyNot() const { return why_; }

 private:
  std::string where_;
  bool mounted_ = false;
  std::string why_;
};

// A small tmpfs: another device.
class ScopedTmpfs : public ScopedMount {
 public:
  explicit ScopedTmpfs(std::string where) : ScopedMount("none", std::move(where), "tmpfs", 0, "size=4m") {}
};

// A folder bind-mounted onto another: the same device on both sides, only the
// mount differs.
class ScopedBindMount : public ScopedMount {
 public:
  ScopedBindMount(const std::string& source, std::string where)
      : ScopedMount(source.c_str(), std::move(where), nullptr, MS_BIND, nullptr) {}
};

// Runs `body` in a child process with a mount namespace of its own, after
// `mountAll` made its mounts there, so a walk meets another mount without
// touching the machine's mounts. Answers 1 when the body passed, 0 when it
// failed, -1 when mounts cannot be made here (the test then skips).
inline int runInMountNamespace(const std::function<bool()>& mountAll, const std::function<bool()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(3);
    if (!mountAll()) _exit(3);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status)) return 0;
  if (WEXITSTATUS(status) == 3) return -1;
  return WEXITSTATUS(status) == 0 ? 1 : 0;
}

}  // namespace bm::test
