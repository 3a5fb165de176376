/*
 * Takes a SystemDataCenterSource from no measurement to a finished one, then through a change of
 * scan facts. The center's background work and clock are replaced: work goes into a queue that the
 * test runs by hand, so the states before and after a measurement can be checked apart. Each
 * breakdown is compared with what the center itself gives for the same facts.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>
#include <stop_token>

#include "assistant/qt/SystemDataSource.h"
#include "disk/qt/SystemDataCenter.h"
#include "disk/qt/SystemDataScanSource.h"
#include "support/SignalCounter.h"

namespace bm {
namespace {

// The palette's view of System Data: nothing before the center has measured,
// then the breakdown over the scan's facts, following both.
TEST(SystemDataSourceTest, FollowsTheCenterAndTheScan) {
  // Declared before the center, so it outlives the closure that appends to it by reference.
  std::deque<std::function<void()>> queued;
  SystemDataCenter::Environment env;
  env.measure = [](const std::stop_token&) {
    SystemDataMeasurement measurement;
    measurement.measuredAt = Date{1'000};
    return measurement;
  };
  env.runInBackground = [&](std::function<void()> work) { queued.push_back(std::move(work)); };
  env.now = [] { return Date{1'000}; };
  SystemDataCenter center(env);
  SystemDataScanSource scan;
  SystemDataScanFacts facts;
  facts.storage = StorageReport{};
  facts.storage->totalCapacity = 10'000;
  facts.storage->available = 4'000;
  scan.setScanFacts(facts);

  SystemDataCenterSource source(center, scan);
  test::SignalCounter changed(&source, &SystemDataSource::changed);
  EXPECT_EQ(source.breakdown(), std::nullopt) << "no measurement yet";

  source.refreshIfStale(600);
  ASSERT_EQ(queued.size(), 1u);
  queued.front()();
  QCoreApplication::processEvents();
  EXPECT_EQ(changed.count(), 1);
  ASSERT_TRUE(source.breakdown());
  EXPECT_EQ(source.breakdown(), center.breakdown(facts));

  // The signal arrives within setScanFacts: no events are processed before the count goes from 1
  // to 2.
  facts.storage->available = 3'000;
  scan.setScanFacts(facts);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(source.breakdown(), center.breakdown(facts));
}

}  // namespace
}  // namespace bm
