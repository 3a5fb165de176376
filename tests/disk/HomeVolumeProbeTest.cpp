#include <gtest/gtest.h>

#include "disk/StorageProbe.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

TEST(HomeVolumeProbe, ReportsTheHomeVolumesCapacity) {
  std::optional<StorageReport> report = probeStorage(*test::processPaths());
  ASSERT_TRUE(report);
  EXPECT_GT(report->totalCapacity, 0u);
  EXPECT_LE(report->importantAvailable, report->totalCapacity);
  EXPECT_EQ(report->rawFree, report->importantAvailable);
}

}  // namespace
}  // namespace bm
