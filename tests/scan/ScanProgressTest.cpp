/*
 * Checks the events built for a walk in progress and for finished phases, then the callback that
 * passes events to a closure until its stop token is raised. The events are plain values; the
 * callback tests feed them through report and watch what the closure receives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/ProgressCallback.h"
#include "scan/ScanProgress.h"

namespace bm {
namespace {

TEST(ScanProgressTest, ScanningEventNamesThePath) {
  ProgressEvent e = makeScanningProgress("/", 0);
  EXPECT_EQ(e.kind, ProgressKind::progress);
  EXPECT_EQ(e.step, ProgressStep::walking);
  EXPECT_EQ(e.currentTarget, "/");
  EXPECT_EQ(e.phase, Phase::scanning);
}

// A finished phase carries no text and no path: the screens word it.
TEST(ScanProgressTest, CompletionPerPhase) {
  for (Phase phase : {Phase::scanning, Phase::cleaning, Phase::scanningLeftovers, Phase::cleaningLeftovers}) {
    ProgressEvent e = makeCompletionProgress(phase, 7);
    EXPECT_EQ(e.phase, phase);
    EXPECT_EQ(e.kind, ProgressKind::finished);
    EXPECT_EQ(e.fraction, 1.0);
    EXPECT_EQ(e.bytesProcessed, 7u);
    EXPECT_FALSE(e.currentTarget.has_value());
  }
}

TEST(ProgressCallbackTest, StopAwareDropsEventsOnceCancelled) {
  std::stop_source state;
  std::vector<std::string> seen;
  // The closure dereferences currentTarget unchecked, so events reported here must carry a path.
  auto callback = ClosureProgressCallback::stopAware(state.get_token(),
                                                     [&](const ProgressEvent& e) { seen.push_back(*e.currentTarget); });
  callback->report(makeScanningProgress("/a", 0));
  EXPECT_FALSE(callback->isCancelled());
  state.request_stop();
  callback->report(makeScanningProgress("/b", 0));
  EXPECT_TRUE(callback->isCancelled());
  EXPECT_EQ(seen, std::vector<std::string>{"/a"});
}

TEST(ProgressCallbackTest, StopAwareHandlerMayReenter) {
  std::stop_source state;
  int depth = 0;
  std::shared_ptr<ClosureProgressCallback> callback;
  // The closure captures the pointer by reference because it is assigned only once stopAware has
  // returned. It calls isCancelled and report from within report, which would deadlock if a
  // non-recursive lock were held around the handler. The depth test ends the recursion: outer
  // makes 1, inner makes 2.
  callback = ClosureProgressCallback::stopAware(state.get_token(), [&](const ProgressEvent&) {
    if (++depth == 1) {
      if (callback->isCancelled()) state.request_stop();
      callback->report(makeScanningProgress("/inner", 0));
    }
  });
  callback->report(makeScanningProgress("/outer", 0));
  EXPECT_EQ(depth, 2);
}

}  // namespace
}  // namespace bm
