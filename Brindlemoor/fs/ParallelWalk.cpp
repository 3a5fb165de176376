/*
 * Supplies deadline arithmetic, pool sizing and thread running for parallel folder walks. A budget
 * in seconds goes through budgetNanoseconds and then deadlineFrom; both stop at UINT64_MAX, so a
 * huge budget cannot wrap round into a deadline already past. runConcurrently keeps no state
 * between calls.
 */
#include "fs/ParallelWalk.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Date.h"

namespace bm {

UptimeClock systemUptimeClock() {
  return [] { return uptimeNanoseconds(); };
}

uint64_t budgetNanoseconds(double seconds) {
  // Written as a negated comparison so that NaN, which compares false, also gives 0.
  if (!(seconds > 0)) return 0;
  double ns = seconds * 1e9;
  if (ns >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(ns);
}

uint64_t deadlineFrom(uint64_t start, uint64_t nanoseconds) {
  // Compares against the room left above `start`, because the sum itself could wrap.
  return nanoseconds > UINT64_MAX - start ? UINT64_MAX : start + nanoseconds;
}

int activeProcessorCount() {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

int walkWorkerCount(int maximum, int processors, size_t items) {
  // With maximum 8, 4 processors and 2 items this gives 2; with no items the next line still
  // returns 1.
  size_t n = std::min<size_t>(items, static_cast<size_t>(std::max(0, std::min(maximum, processors))));
  return std::max<int>(1, static_cast<int>(n));
}

void runConcurrently(int workers, const std::function<void(int)>& body, const std::function<void(int)>& unstarted) {
  std::mutex failureLock;
  std::exception_ptr failure;
  auto guarded = [&](const std::function<void(int)>& run, int index) {
    try {
      run(index);
    } catch (...) {
      // Several bodies may fail at once; the lock lets exactly one exception be kept.
      std::lock_guard<std::mutex> guard(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(std::max(0, workers - 1)));
  try {
    for (int i = 1; i < workers; ++i) threads.emplace_back(guarded, std::cref(body), i);
  } catch (...) {
    // No more threads could be started: the calling thread and those running
    // do the work between them.
  }
  // With 4 workers and 2 threads started, 4 - 1 - 2 = 1 is missing.
  const int missing = std::max(0, workers - 1 - static_cast<int>(threads.size()));
  if (missing > 0 && unstarted) guarded(unstarted, missing);
  if (workers > 0) guarded(body, 0);
  // Joining must come before the rethrow, since the threads use this function's locals.
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

void raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  rlim_t target = std::min<rlim_t>(limit.rlim_max, 4096);
  if (limit.rlim_cur >= target) return;
  limit.rlim_cur = target;
  setrlimit(RLIMIT_NOFILE, &limit);  // best effort; walks cope with EMFILE
}

}  // namespace bm
