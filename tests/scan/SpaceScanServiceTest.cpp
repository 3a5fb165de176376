/*
 * Scans a small home folder through SpaceScanService and checks what the service adds around a
 * scan: cancellation, folder access and error types. A scan asks the start hook for access to the
 * folder, walks it while sending progress events, and calls the stop hook only if access was
 * granted, also when the scan ends in an exception. Stopping goes through the token passed to one
 * call, so a service can be used again after a stopped scan.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "scan/SpaceScanService.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

class SpaceScanServiceTest : public ::testing::Test {
 protected:
  // Both files are far above zero bytes, so a finished scan must give the root a size.
  void SetUp() override {
    home = tree.dir("home");
    tree.sizedFile("home/Documents/a.bin", 64 * 1024);
    tree.sizedFile("home/Music/b.bin", 64 * 1024);
  }
  test::TempTree tree;
  std::string home;
};

TEST_F(SpaceScanServiceTest, AScanAfterAStoppedOneRunsToItsEnd) {
  SpaceScanService service(test::processPaths());
  std::stop_source first;
  first.request_stop();
  // The stop is requested before the call, so the scan must throw rather than return an empty
  // tree.
  EXPECT_THROW(service.scan(home, DistributionMode::direct, 30, nullptr, first.get_token()), CleaningError);
  std::atomic<int> events{0};
  std::stop_source second;  // each run its own
  SpaceScanResult result = service.scan(
      home, DistributionMode::direct, 30, [&](const ProgressEvent&) { ++events; }, second.get_token());
  EXPECT_EQ(result.tree.root.path, home);
  EXPECT_GT(result.tree.root.bytes, 0u);
  // At least the start and the end of the scan are reported, hence two.
  EXPECT_GE(events.load(), 2);
  EXPECT_EQ(service.openAccessCount(), 0);
}

TEST_F(SpaceScanServiceTest, StoppingSurfacesAsCancelledAndReleasesAccess) {
  std::stop_source stop;
  int starts = 0, stops = 0;
  SpaceScanService service(test::processPaths(), {[&](const std::string& folder) {
                                                    EXPECT_EQ(folder, home);
                                                    ++starts;
                                                    return true;
                                                  },
                                                  [&](const std::string&) { ++stops; }});
  // The flag proves that the catch block ran; without it a scan that ignored the stop would pass.
  bool caught = false;
  try {
    // The first event is the start of the scan: stop it there.
    service.scan(
        home, DistributionMode::direct, 30, [&](const ProgressEvent&) { stop.request_stop(); }, stop.get_token());
  } catch (const CleaningError& error) {
    caught = true;
    EXPECT_EQ(error.kind(), CleaningError::Kind::cancelled);
    EXPECT_STREQ(error.what(), "Operation cancelled");
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(starts, 1);
  // One start needs one stop, even though the scan left by an exception.
  EXPECT_EQ(stops, 1);
}

TEST_F(SpaceScanServiceTest, AFolderWithoutAGrantIsScannedAllTheSame) {
  int stops = 0;
  SpaceScanService service(test::processPaths(),
                           {[](const std::string&) { return false; }, [&](const std::string&) { ++stops; }});
  SpaceScanResult result = service.scan(home, DistributionMode::flatpak, 30, nullptr);
  EXPECT_GT(result.tree.root.bytes, 0u);
  // The start hook returned false, so there is no access to give back.
  EXPECT_EQ(stops, 0);
}

TEST(SpaceScanServiceErrors, CoreErrorsBecomeTheScanModelsErrors) {
  CleaningError refused =
      SpaceScanService::cleaningError(CleanerError::safetyViolation("The filesystem root cannot be operated on"));
  EXPECT_EQ(refused.kind(), CleaningError::Kind::ioError);
  EXPECT_EQ(refused.message(), "The filesystem root cannot be operated on");
  // Kinds other than cancellation, here a safety violation and a denied access, both arrive as
  // ioError.
  EXPECT_EQ(SpaceScanService::cleaningError(CleanerError::accessDenied("no")).kind(), CleaningError::Kind::ioError);
  EXPECT_EQ(SpaceScanService::cleaningError(CleanerError::operationCancelled()).kind(), CleaningError::Kind::cancelled);
}

}  // namespace
}  // namespace bm
