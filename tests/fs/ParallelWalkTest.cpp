/*
 * Checks the helpers behind a parallel walk: choosing a worker count, handing out indexes, running
 * the workers, and the limits on time and open files. The queue and the runner are tested
 * together, with several workers draining one queue. Tests that change resource limits either run
 * in a separate unprivileged body or restore the old value, because such limits apply to the whole
 * process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "fs/ParallelWalk.h"
#include "fs/WorkQueue.h"
#include "support/ProcessHelpers.h"

namespace bm {
namespace {

TEST(ParallelWalkTest, WorkerCountTable) {
  struct Case {
    int maximum, processors;
    size_t items;
    int expected;
  };
  // The result is the smallest of the three inputs but at least 1: 6, 4 and 2 items give 2, while
  // no items or a maximum of 0 still give one worker.
  const Case cases[] = {{6, 4, 100, 4}, {6, 4, 2, 2}, {8, 16, 100, 8}, {8, 16, 0, 1}, {0, 4, 10, 1}, {6, 1, 9, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(walkWorkerCount(c.maximum, c.processors, c.items), c.expected)
        << c.maximum << " " << c.processors << " " << c.items;
}

TEST(ParallelWalkTest, EveryIndexIsHandedOutOnceAcrossWorkers) {
  constexpr size_t count = 5000;
  WorkQueue queue(count);
  std::mutex lock;
  std::multiset<size_t> seen;
  std::set<std::thread::id> threads;
  runConcurrently(4, [&](int) {
    while (std::optional<size_t> index = queue.next()) {
      std::lock_guard<std::mutex> guard(lock);
      seen.insert(*index);
      threads.insert(std::this_thread::get_id());
    }
  });
  ASSERT_EQ(seen.size(), count);
  EXPECT_EQ(*seen.begin(), 0u);
  EXPECT_EQ(*seen.rbegin(), count - 1);
  // The multiset keeps duplicates, so equal sizes here and above mean that no index came twice;
  // with 0 and 4999 at the ends, none is missing.
  EXPECT_EQ(std::set<size_t>(seen.begin(), seen.end()).size(), count);
  EXPECT_FALSE(queue.next().has_value());
}

TEST(ParallelWalkTest, RunsEveryWorkerOnceAndRethrowsAfterJoining) {
  std::atomic<int> ran{0};
  std::atomic<int> mask{0};
  runConcurrently(5, [&](int index) {
    ++ran;
    // Each worker sets its own bit, so five distinct indexes give 31; a repeated index would leave
    // a gap.
    mask |= 1 << index;
  });
  EXPECT_EQ(ran, 5);
  EXPECT_EQ(mask, 0b11111);

  std::atomic<int> finished{0};
  EXPECT_THROW(runConcurrently(3,
                               [&](int index) {
                                 if (index == 1) throw std::runtime_error("boom");
                                 ++finished;
                               }),
               std::runtime_error);
  // The other two workers ran to their end before the exception reached the caller.
  EXPECT_EQ(finished, 2);
}

TEST(ParallelWalkTest, ThreadsThatCannotStartAreReportedAndTheirBodiesDoNotRun) {
  std::string why;
  bool passed = test::runUnprivileged(
      [] {
        rlimit none{1, 1};  // this user may start no thread
        if (setrlimit(RLIMIT_NPROC, &none) != 0) return false;
        std::atomic<int> mask{0};
        int missing = -1;
        runConcurrently(
            4, [&](int index) { mask |= 1 << index; }, [&](int count) { missing = count; });
        // Of four bodies three had no thread, and the one that ran, index 0, used the calling
        // thread.
        return missing == 3 && mask == 1;
      },
      &why);
  EXPECT_TRUE(passed) << why;
}

TEST(ParallelWalkTest, BudgetsAndDeadlines) {
  EXPECT_EQ(budgetNanoseconds(1.5), 1'500'000'000u);
  EXPECT_EQ(budgetNanoseconds(-1), 0u);
  // Too large for 64 bits, so it is capped. The deadline below would otherwise wrap round to 3.
  EXPECT_EQ(budgetNanoseconds(1e30), UINT64_MAX);
  EXPECT_EQ(deadlineFrom(10, 5), 15u);
  EXPECT_EQ(deadlineFrom(UINT64_MAX - 1, 5), UINT64_MAX);
}

TEST(ParallelWalkTest, RaisesTheSoftOpenFileLimit) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  // Only the soft limit is lowered; the hard one stays, which lets it be raised again without
  // privileges.
  lowered.rlim_cur = std::min<rlim_t>(before.rlim_max, 64);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  raiseOpenFileLimit();
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
  EXPECT_EQ(after.rlim_cur, std::min<rlim_t>(before.rlim_max, 4096));
  setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
}  // namespace bm
