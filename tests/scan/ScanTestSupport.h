#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "scan/ProgressCallback.h"

namespace bm::test {

// Records every event; answers cancellation from a flag the test sets.
struct RecordingCallback : ProgressCallback {
  std::mutex lock;
  std::vector<ProgressEvent> events;
  std::atomic<bool> cancelled{false};
  void report(const ProgressEvent& event) override {
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(event);
  }
  bool isCancelled() override { return cancelled; }
  std::vector<ProgressEvent> withMessage(const std::string& message) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<ProgressEvent> out;
    for (const auto& e : events)
      if (e.message == message) out.push_back(e);
    return out;
  }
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

// A small tmpfs (another device) on each of `mountPoints` (existing folders).
inline int runWithMounts(const std::vector<std::string>& mountPoints, const std::function<bool()>& body) {
  return runInMountNamespace(
      [&] {
        for (const std::string& point : mountPoints)
          if (mount("bm-test", point.c_str(), "tmpfs", 0, "size=4m") != 0) return false;
        return true;
      },
      body);
}

// `source` bind-mounted on each of `mountPoints`: the same device on both
// sides, only the mount differs.
inline int runWithBindMounts(const std::string& source, const std::vector<std::string>& mountPoints,
                             const std::function<bool()>& body) {
  return runInMountNamespace(
      [&] {
        for (const std::string& point : mountPoints)
          if (mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        return true;
      },
      body);
}

}  // namespace bm::test
