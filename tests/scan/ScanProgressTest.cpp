#include <gtest/gtest.h>

#include <vector>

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

TEST(ProgressCallbackTest, StopAwareDropsEventsOnceCancelled) {
  std::stop_source state;
  std::vector<std::string> seen;
  auto callback =
      ClosureProgressCallback::stopAware(state.get_token(), [&](const ProgressEvent& e) { seen.push_back(e.message); });
  callback->report(makeScanningProgress("/a", 0));
  EXPECT_FALSE(callback->isCancelled());
  state.request_stop();
  callback->report(makeScanningProgress("/b", 0));
  EXPECT_TRUE(callback->isCancelled());
  EXPECT_EQ(seen, std::vector<std::string>{"Scanning /a"});
}

TEST(ProgressCallbackTest, StopAwareHandlerMayReenter) {
  std::stop_source state;
  int depth = 0;
  std::shared_ptr<ClosureProgressCallback> callback;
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
