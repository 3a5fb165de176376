/*
 * Lowers the calling thread's nice value and disk priority through Linux calls that take a thread
 * id, and reads both back.
 */
#include "platform/BackgroundPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace bm {
namespace {

constexpr int kBackgroundNice = 10;
// ioprio_set's words: the class in the top bits, the level below.
constexpr int kWhoThread = 1;  // IOPRIO_WHO_PROCESS: one thread by its id
constexpr int kClassShift = 13;
constexpr int kBestEffort = 2;
constexpr int kLowestLevel = 7;

pid_t threadId() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

}  // namespace

int threadNice() {
  // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure apart.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId()));
  return errno == 0 ? nice : 0;
}

int threadDiskPriority() {
  return static_cast<int>(::syscall(SYS_ioprio_get, kWhoThread, threadId()));
}

int backgroundDiskPriority() {
  return (kBestEffort << kClassShift) | kLowestLevel;
}

bool lowerThreadPriority() {
  bool lowered = true;
  // A thread already at 10 or above is left alone, as setting 10 could raise its priority.
  if (threadNice() < kBackgroundNice)
    lowered = ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId()), kBackgroundNice) == 0;
  // Tried even when the nice value could not be changed; either failure makes the result false.
  if (::syscall(SYS_ioprio_set, kWhoThread, threadId(), backgroundDiskPriority()) != 0) lowered = false;
  return lowered;
}

}  // namespace bm
