// Timing shared by the benchmarks: medians and runs of the reference walker.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

// The floor walker built beside the benchmarks (bench_walklimit), or
// /tmp/walklimit when this program runs from elsewhere.
inline std::string defaultWalklimit() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string path(self, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "bench_walklimit";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "/tmp/walklimit";
}

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor seconds of the whole process, every thread: beside a wall-clock
// figure it tells a busy machine from a slow program.
inline double processSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor seconds of the calling thread.
inline double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts `walklimit ROOT THREADS` with its output on `outputFd` (or
// /dev/null when -1); exits the benchmark when it cannot start.
inline pid_t spawnWalklimit(const std::string& walklimit, const std::string& root, int threads, int outputFd = -1) {
  std::string threadCount = std::to_string(threads);
  std::vector<char*> argv{const_cast<char*>(walklimit.c_str()), const_cast<char*>(root.c_str()), threadCount.data(),
                          nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outputFd < 0)
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, walklimit.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "spawn %s: %s\n", walklimit.c_str(), std::strerror(error));
    std::exit(1);
  }
  return pid;
}

// Seconds one `walklimit ROOT THREADS` takes, its output discarded.
inline double timeWalklimit(const std::string& walklimit, const std::string& root, int threads) {
  auto start = Clock::now();
  pid_t pid = spawnWalklimit(walklimit, root, threads);
  int status = 0;
  waitpid(pid, &status, 0);
  return secondsSince(start);
}

// Open descriptors of this process (the entries of /proc/self/fd).
inline int openDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count - 3;  // ".", ".." and the listing's own
}

// The most descriptors `work` holds open at once, beyond those open before.
template <class Work>
int peakDescriptors(Work work) {
  std::atomic<bool> done{false};
  const int before = openDescriptors();
  std::atomic<int> peak{before};
  std::thread sampler([&] {
    while (!done) {
      peak = std::max(peak.load(), openDescriptors());
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  work();
  done = true;
  sampler.join();
  return peak - before;
}

}  // namespace bench
