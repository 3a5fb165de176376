#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>

#include "base/ByteFormat.h"
#include "disk/GrowthForecast.h"
#include "screens/companion/CompanionPopover.h"
#include "screens/companion/CompanionSnapshots.h"

namespace bm {
namespace {

TEST(CompanionPopover, WeekLine) {
  WeekGrowth week;
  week.bytes = 2254857830;
  const uint64_t GiB = 1073741824;
  GrowthForecast forecast;
  forecast.threshold = 10 * GiB;
  forecast.currentFree = 22 * GiB;
  forecast.bytesPerDay = -1.0 * GiB;
  GrowthForecast soon = forecast;
  soon.currentFree = 10 * GiB + GiB / 2;
  struct Case {
    ForecastStatus status;
    QString expected;
  };
  const Case cases[] = {
      {ForecastStatus{ForecastStatus::Collecting{2}}, "+2.1 GB"},
      {ForecastStatus{ForecastStatus::Steady{20}}, "+2.1 GB \u00b7 not filling up"},
      {ForecastStatus{ForecastStatus::Filling{forecast}}, "+2.1 GB \u00b7 full in ~12 days"},
      {ForecastStatus{ForecastStatus::Filling{soon}}, "+2.1 GB \u00b7 full within a day"},
      {ForecastStatus{ForecastStatus::BelowThreshold{5, forecast}}, "+2.1 GB \u00b7 under 10 GB free"},
  };
  for (const Case& c : cases) EXPECT_EQ(companionWeekLine(week, c.status), c.expected);
}

TEST(CompanionPopover, CapacityLineAndEmptyTrashTexts) {
  EXPECT_EQ(companionCapacityLine(GrowthSample(Date{0}, 100, 100, 1024)), "of 1.0 KB");
  EXPECT_EQ(companionCapacityLine(GrowthSample(Date{0}, 100, 2148, 4096)), "of 4.0 KB \u00b7 +2.0 KB purgeable");
  EXPECT_EQ(CompanionPopover::emptyTrashDetail(std::nullopt),
            "Brindlemoor will erase everything in your Trash for good. Put Back only works while items are still in "
            "the Trash, so nothing in it can come back afterwards.");
  EXPECT_TRUE(CompanionPopover::emptyTrashDetail(2469606195)
                  .startsWith("Brindlemoor will erase the 2.3 GB in your "
                              "Trash for good."));
}

TEST(CompanionPopover, TheTourDrawsThePopoverAndTheSettings) {
  QTemporaryDir scratch;
  const QString directory = qEnvironmentVariableIsSet("BM_TEST_SNAPSHOT_DIR")
                                ? qEnvironmentVariable("BM_TEST_SNAPSHOT_DIR") + "/companion"
                                : scratch.path();
  EXPECT_EQ(writeCompanionSnapshots(directory).size(), 6);
}

}  // namespace
}  // namespace bm

#include "companion/CompanionPreferences.h"
#include "kit/BMToggle.h"
#include "platform/PreferenceStore.h"
#include "screens/companion/CompanionSettingsView.h"
#include "screens/companion/CompanionTray.h"

namespace bm {
namespace {

TEST(CompanionTray, TooltipCarriesTheFigureOnlyWhenAsked) {
  EXPECT_EQ(companionTrayTooltip(std::nullopt, true), "Brindlemoor");
  EXPECT_EQ(companionTrayTooltip(QString("12 GB"), true), "Brindlemoor, 12 GB free");
  EXPECT_EQ(companionTrayTooltip(QString("12 GB"), false), "Brindlemoor");
  EXPECT_FALSE(companionTrayIcon(Qt::white).isNull());
}

struct SettingsWorld {
  QTemporaryDir folder;
  PreferenceStore preferences{folder.filePath("preferences.json").toStdString()};
  int applied = 0;
  std::vector<std::function<void(bool)>> asks;
  CompanionSettingsView::Services services() {
    CompanionSettingsView::Services s;
    s.preferences = &preferences;
    s.applyMenuBarSetting = [this] {
      ++applied;
      EXPECT_TRUE(preferences.boolValue(companionKeys::menuBar).has_value());  // written first
    };
    s.requestNotifications = [this](std::function<void(bool)> answer) { asks.push_back(std::move(answer)); };
    s.notificationsAvailable = [] { return true; };
    return s;
  }
};

std::vector<BMToggle*> toggles(QWidget& view) {
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QList<BMToggle*> found = view.findChildren<BMToggle*>();
  return {found.begin(), found.end()};
}

TEST(CompanionSettingsView, TheTraySwitchGovernsTheRest) {
  SettingsWorld world;
  CompanionSettingsView view(world.services());
  std::vector<BMToggle*> all = toggles(view);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_FALSE(all[0]->isChecked());
  EXPECT_TRUE(all[1]->isChecked());  // the free-space figure is on by default
  for (int i : {1, 3, 4, 5}) EXPECT_FALSE(all[i]->isEnabled()) << i;
  all[0]->click();
  EXPECT_EQ(world.preferences.boolValue(companionKeys::menuBar), true);
  EXPECT_EQ(world.applied, 1);
  all = toggles(view);
  for (int i : {1, 3, 4, 5}) EXPECT_TRUE(all[i]->isEnabled()) << i;
}

TEST(CompanionSettingsView, ARefusedNotificationTurnsItsSwitchOffAgain) {
  SettingsWorld world;
  world.preferences.setBool(companionKeys::menuBar, true);
  CompanionSettingsView view(world.services());
  std::vector<BMToggle*> all = toggles(view);
  all[4]->click();
  EXPECT_EQ(world.preferences.boolValue(companionKeys::notifyLowDisk), true);
  ASSERT_EQ(world.asks.size(), 1u);
  world.asks[0](false);
  EXPECT_EQ(world.preferences.boolValue(companionKeys::notifyLowDisk), false);
  // Turning one off asks nothing.
  all = toggles(view);
  all[3]->click();
  all = toggles(view);
  all[3]->click();
  EXPECT_EQ(world.asks.size(), 2u);
}

}  // namespace
}  // namespace bm
