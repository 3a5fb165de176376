#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Makes a fresh btrfs in the loop image `image` and runs `body` with it
// mounted at `mountPoint`, in a mount namespace of a child's own (as
// runInMountNamespace, whose answers it gives: -1 when no btrfs can be made
// or mounted here, as without root or mkfs.btrfs).
inline int runOnLoopBtrfs(const std::string& image, const std::string& mountPoint, const std::function<bool()>& body) {
  if (::geteuid() != 0) return -1;
  const auto run = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; };
  if (!run("truncate -s 256M '" + image + "'") || !run("mkfs.btrfs -q -f '" + image + "'")) return -1;
  return runInMountNamespace([&] { return run("mount -o loop '" + image + "' '" + mountPoint + "'"); }, body);
}

// A btrfs subvolume made at `path` (its own device number, in its folder's
// mount), by btrfs-progs, which come with mkfs.btrfs.
inline bool makeSubvolume(const std::string& path) {
  return std::system(("btrfs subvolume create '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace bm::test
