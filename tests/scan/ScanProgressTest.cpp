#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/CoreCancellationState.h"
#include "base/ProgressCallback.h"
#include "scan/ScanProgress.h"

namespace bm {
namespace {

TEST(ScanProgressTest, ScanningEventNamesThePath) {
  ProgressEvent e = makeScanningProgress("/", 0);
  EXPECT_EQ(e.message, "Scanning /");
  EXPECT_EQ(e.currentTarget, "/");
  EXPECT_EQ(e.phase, Phase::scanning);
}

TEST(ScanProgressTest, CompletionMessagesPerPhase) {
  struct Case {
    Phase phase;
    const char* message;
  };
  const Case cases[] = {{Phase::scanning, "Scan complete"},
                        {Phase::cleaning, "Clean complete"},
                        {Phase::scanningLeftovers, "Leftover scan complete"},
                        {Phase::cleaningLeftovers, "Leftover clean complete"}};
  for (const Case& c : cases) {
    ProgressEvent e = makeCompletionProgress(c.phase, 7);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.fraction, 1.0);
    EXPECT_EQ(e.bytesProcessed, 7u);
    EXPECT_FALSE(e.currentTarget.has_value());
  }
}

TEST(CoreCancellationStateTest, FreshInstanceIgnoresTheSharedOne) {
  CoreCancellationState::cancel();
  CoreCancellationState own;
  EXPECT_FALSE(own.isCancelled());
  EXPECT_TRUE(CoreCancellationState::shared().isCancelled());
  CoreCancellationState::reset();
  EXPECT_FALSE(CoreCancellationState::shared().isCancelled());
}

TEST(CoreCancellationStateTest, EveryReadAfterCancelSeesIt) {
  CoreCancellationState state;
  std::atomic<bool> regressed{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i)
    readers.emplace_back([&] {
      bool seen = false;  // per reader: once it saw the stop, it must keep seeing it
      for (int n = 0; n < 100000; ++n) {
        bool now = state.isCancelled();
        if (seen && !now) regressed = true;
        seen = seen || now;
      }
    });
  state.setCancelled(true);
  for (auto& t : readers) t.join();
  EXPECT_FALSE(regressed);
  EXPECT_TRUE(state.isCancelled());
}

TEST(ProgressCallbackTest, StopAwareDropsEventsOnceCancelled) {
  CoreCancellationState state;
  std::vector<std::string> seen;
  auto callback = ClosureProgressCallback::stopAware(state, [&](const ProgressEvent& e) { seen.push_back(e.message); });
  callback->report(makeScanningProgress("/a", 0));
  EXPECT_FALSE(callback->isCancelled());
  state.setCancelled(true);
  callback->report(makeScanningProgress("/b", 0));
  EXPECT_TRUE(callback->isCancelled());
  EXPECT_EQ(seen, std::vector<std::string>{"Scanning /a"});
}

TEST(ProgressCallbackTest, StopAwareHandlerMayReenter) {
  CoreCancellationState state;
  int depth = 0;
  std::shared_ptr<ClosureProgressCallback> callback;
  callback = ClosureProgressCallback::stopAware(state, [&](const ProgressEvent&) {
    if (++depth == 1) {
      state.setCancelled(callback->isCancelled());
      callback->report(makeScanningProgress("/inner", 0));
    }
  });
  callback->report(makeScanningProgress("/outer", 0));
  EXPECT_EQ(depth, 2);
}

}  // namespace
}  // namespace bm
