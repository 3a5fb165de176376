/*
 * Probes the storage of the machine running the test, so it checks bounds rather than exact byte
 * counts.
 */
#include <gtest/gtest.h>

#include "disk/StorageProbe.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

TEST(HomeVolumeProbe, ReportsTheHomeVolumesCapacity) {
  std::optional<StorageReport> report = probeStorage(*test::processPaths());
  ASSERT_TRUE(report);
  EXPECT_GT(report->totalCapacity, 0u);
  EXPECT_LE(report->available, report->totalCapacity);
}

}  // namespace
}  // namespace bm
