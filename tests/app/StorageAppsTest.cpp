// The window's storage figures do not wait for a page: Today's Apps is what
// System Data measured of the apps outside the home folder, from its first
// measurement on, whether or not the Apps page was ever opened.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>
#include <functional>
#include <memory>

#include "app/AppContext.h"
#include "app/AppTestContext.h"
#include "app/Seams.h"
#include "app/WindowModels.h"
#include "disk/qt/SystemDataCenter.h"
#include "model/AppState.h"
#include "model/HomeMeasurement.h"
#include "model/ScanModel.h"
#include "platform/PreferenceStore.h"
#include "support/SignalCounter.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

constexpr uint64_t MiB = 1048576ULL;

uint64_t piece(const ScanModel& scan, StoragePieceRole role) {
  for (const StorageBarPiece& one : scan.storageSegments())
    if (one.role == role) return one.bytes;
  return 0;
}

TEST(StorageApps, TodaysAppsComeWithSystemDataWhicheverPagesWereOpened) {
  // The center measures when the test lets it.
  auto queued = std::make_shared<std::deque<std::function<void()>>>();
  AppContext::DiskCentres disk;
  disk.systemData = [queued](const AppContext& context) {
    SystemDataCenter::Environment env;
    env.measure = [](const std::stop_token&) {
      SystemDataMeasurement measurement;
      measurement.locations = {{SystemDataPart::Kind::operatingSystem, 3'000 * MiB}};
      measurement.applicationsBytes = 118 * MiB;
      measurement.measuredAt = Date::now();
      return measurement;
    };
    env.runInBackground = [queued](std::function<void()> work) { queued->push_back(std::move(work)); };
    env.now = Date::now;
    env.preferences = &context.preferences();
    return std::make_unique<SystemDataCenter>(env);
  };
  AppContext context(test::appHomePaths(), std::nullopt, Date::now, disk,
                     applicationConfigPath(HomePaths::forFixture(test::appTestHome())) + "/storage-apps.json");
  // The home folder as an earlier run measured it.
  context.preferences().setData(ScanModel::lastMeasurementKey,
                                encodeHomeMeasurement({200 * MiB, std::nullopt, Date::now(), 1000}));
  AppState appState{context.preferences()};
  WindowModels models(appState, WindowModels::Dependencies::live(context));
  models.setUp();
  ScanModel& scan = models.scan();
  ASSERT_TRUE(test::waitUntil([&] { return scan.storage().has_value(); }));
  ASSERT_GT(piece(scan, StoragePieceRole::home), 0u);
  EXPECT_EQ(piece(scan, StoragePieceRole::apps), 0u);  // nothing measured yet

  test::SignalCounter redraw(&scan, &ScanModel::outsideHomeChanged);
  context.systemData().refreshIfStale();
  ASSERT_EQ(queued->size(), 1u);
  queued->front()();
  queued->pop_front();
  ASSERT_TRUE(test::waitUntil([&] { return context.systemData().measurement().has_value(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(redraw.count(), 1);  // Today draws its ring again
  EXPECT_EQ(piece(scan, StoragePieceRole::apps), 118 * MiB);
  ASSERT_TRUE(models.uninstall());
  EXPECT_FALSE(models.uninstall()->hasScanned());  // the Apps page was never opened
  EXPECT_FALSE(models.uninstall()->isScanning());

  // Opening the Apps page records its own total: Today does not move.
  const std::vector<StorageBarPiece> before = scan.storageSegments();
  scan.setApplicationsBytes(900 * MiB);
  EXPECT_EQ(scan.storageSegments(), before);
}

}  // namespace
}  // namespace bm
