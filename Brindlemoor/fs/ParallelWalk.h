#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace bm {

// What the parallel home walkers (open-world scan, space tree scan, review
// walk) share: the clock of their deadlines, the worker pool and the
// open-file limit.

// Uptime in nanoseconds. Walkers take it as a value so that tests can hand
// in a clock of their own instead of sleeping.
using UptimeClock = std::function<uint64_t()>;
UptimeClock systemUptimeClock();

// A budget in seconds as nanoseconds: negative and NaN count as 0, huge
// values stop at the largest representable instant.
uint64_t budgetNanoseconds(double seconds);
// `start` + `nanoseconds`, saturating.
uint64_t deadlineFrom(uint64_t start, uint64_t nanoseconds);

// Processors currently online (at least 1).
int activeProcessorCount();

// The smallest of `maximum`, `processors` and `items`, but at least 1.
int walkWorkerCount(int maximum, int processors, size_t items);

// Runs body(0) ... body(workers - 1) on their own threads and returns when
// all have ended. An exception thrown by a body is rethrown here (the first
// one) after every thread was joined. When some threads cannot be started,
// their bodies do not run and the others share the work: `unstarted` (when
// given) hears how many are missing, on the calling thread, before body(0)
// runs there.
void runConcurrently(int workers, const std::function<void(int)>& body, const std::function<void(int)>& unstarted = {});

// Raises the soft limit on open files to the smaller of the hard limit and
// 4096 when it is below that. Each worker holds one descriptor per folder
// level it is inside. Failures leave the limit as it was.
void raiseOpenFileLimit();

}  // namespace bm
