/*
 * Checks the sidebar in two ways: its rules for arrow keys, row signs, the status card and reading
 * ages as plain functions over hand-built inputs, then clicks and keys on a real main window. The
 * sign and card tests change one input struct step by step, so an expectation rests on the fields
 * set before it, and moving a block changes what it tests.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "app/AppContext.h"
#include "app/AppTestContext.h"
#include "app/MainView.h"
#include "app/SectionLabels.h"
#include "app/Sidebar.h"
#include "app/SidebarCards.h"
#include "app/WindowState.h"
#include "disk/qt/GrowthWords.h"
#include "model/AppState.h"
#include "platform/DateText.h"
#include "support/FixturePaths.h"
#include "support/Locale.h"
#include "support/WidgetInput.h"

namespace bm {
namespace {

using S = BMSection;
using StagePhase = BMSweepStages::Phase;

TEST(SidebarTest, ArrowKeysFollowTheListAndWrap) {
  // Together the cases give the ring today, cleanup, findings, apps, activity and back to today.
  // Overview and caches are not stops on it, so a step from them yields nothing.
  const std::vector<std::tuple<S, int, std::optional<S>>> cases = {
      {S::today, -1, S::activity},    {S::activity, 1, S::today},    {S::cleanup, 1, S::findings},
      {S::today, 1, S::cleanup},      {S::findings, -1, S::cleanup}, {S::apps, 1, S::activity},
      {S::overview, 1, std::nullopt}, {S::caches, -1, std::nullopt},
  };
  for (const auto& [from, step, to] : cases) EXPECT_EQ(sidebarStep(from, step), to) << int(from) << " " << step;
}

TEST(SidebarTest, RowSigns) {
  using Kind = RowAccessory::Kind;
  RowAccessoryInputs sweeping;
  sweeping.sweepStage = SweepStage::sweeping;
  // The bytes are set while the Sweep still runs to show that the cleanup row holds them back
  // until the results stage.
  sweeping.readyBytes = 5'000'000;
  EXPECT_EQ(rowAccessory(S::today, sweeping).kind, Kind::spinner);
  EXPECT_EQ(rowAccessory(S::cleanup, sweeping).kind, Kind::none);

  RowAccessoryInputs results = sweeping;
  results.sweepStage = SweepStage::results;
  EXPECT_EQ(rowAccessory(S::today, results).kind, Kind::none);
  // Sizes use binary units: 5,000,000 / 1,048,576 is 4.77, shown as 4.8 MB.
  EXPECT_EQ(rowAccessory(S::cleanup, results).text, "4.8 MB");
  results.readyBytes = 0;
  EXPECT_EQ(rowAccessory(S::cleanup, results).kind, Kind::none);

  RowAccessoryInputs apps;
  apps.leftBehindCount = 3;
  EXPECT_EQ(rowAccessory(S::apps, apps).kind, Kind::none);  // planning not finished
  apps.leftBehindPlanned = true;
  EXPECT_EQ(rowAccessory(S::apps, apps).text, "3");
  apps.leftBehindCount = 0;
  EXPECT_EQ(rowAccessory(S::apps, apps).kind, Kind::none);

  RowAccessoryInputs map;
  map.stages.full = StagePhase::running(0.0);
  // A known fraction of zero still draws a ring; only an unknown fraction falls back to the
  // spinner.
  EXPECT_EQ(rowAccessory(S::findings, map), (RowAccessory{Kind::ring, 0.0, {}}));
  map.stages.full = StagePhase::running(std::nullopt);
  EXPECT_EQ(rowAccessory(S::findings, map).kind, Kind::spinner);
  map.stages.full = StagePhase::waiting();
  map.hasSuggestions = true;
  EXPECT_EQ(rowAccessory(S::findings, map).kind, Kind::sparkle);  // no Sweep started yet
  map.stages.startedAt = Date::fromSeconds(1);
  map.stages.quick = StagePhase::running(0.2);
  // While the full stage waits, a running quick stage outranks the suggestions; once quick is no
  // longer running, the sparkle returns.
  EXPECT_EQ(rowAccessory(S::findings, map).kind, Kind::queued);
  map.stages.quick = StagePhase::waiting();
  EXPECT_EQ(rowAccessory(S::findings, map).kind, Kind::sparkle);
  map.hasSuggestions = false;
  EXPECT_EQ(rowAccessory(S::findings, map).kind, Kind::none);
  EXPECT_EQ(rowAccessory(S::activity, sweeping).kind, Kind::none);
}

// Returns a fresh Sweep with only its stage set, so assigning it also drops counts left by an
// earlier step, such as the 12,345 items below.
StatusCardInputs::Sweep sweepAt(SweepStage stage) {
  StatusCardInputs::Sweep sweep;
  sweep.stage = stage;
  return sweep;
}

TEST(SidebarTest, StatusCardRules) {
  // The expected texts depend on the locale, for example the comma in "12,345".
  test::setLocale("en_US", "UTC");
  using Kind = StatusCard::Kind;
  StatusCardInputs in;
  in.assistantName = "Your assistant";

  in.sweep = sweepAt(SweepStage::sweeping);
  // A running Sweep has its card even on the findings page, unlike the full scan further down,
  // which is hidden there.
  in.section = S::findings;
  EXPECT_EQ(chooseStatusCard(in)->detail, "Starting\u2026");
  in.sweep->itemsSeen = 12345;
  EXPECT_EQ(chooseStatusCard(in)->detail, "12,345 items looked at");

  in.sweep = sweepAt(SweepStage::results);
  in.sweep->readyBytes = 1;
  in.stages.full = StagePhase::running(0.42);
  in.section = S::today;
  std::optional<StatusCard> card = chooseStatusCard(in);
  EXPECT_EQ(card->kind, Kind::fullScan);
  EXPECT_EQ(card->title, "Full scan \u00b7 42%");
  EXPECT_EQ(card->detail, "Reading \u00b7 you can reclaim now");
  EXPECT_EQ(card->opens, S::findings);
  in.scannedCount = 12400;
  // Without a fraction the title loses its percentage, and the detail shows the rounded item count
  // in place of "Reading".
  in.stages.full = StagePhase::running(std::nullopt);
  card = chooseStatusCard(in);
  EXPECT_EQ(card->title, "Full scan");
  EXPECT_EQ(card->detail, "12K items \u00b7 you can reclaim now");
  in.section = S::findings;
  EXPECT_FALSE(chooseStatusCard(in));  // the row shows it there

  in.section = S::today;
  in.stages.full = StagePhase::done();
  in.stages.ai = StagePhase::running(0.5);
  // The title takes its progress from this folder count, not from the fraction of 0.5 above.
  in.stages.aiFolders = {3, 12};
  card = chooseStatusCard(in);
  EXPECT_EQ(card->title, "AI review \u00b7 3 of 12 folders");
  EXPECT_EQ(card->detail, "Your assistant \u00b7 names and sizes only");
  EXPECT_EQ(card->opens, S::cleanup);

  in.stages.ai = StagePhase::off();
  in.section = S::cleanup;
  EXPECT_FALSE(chooseStatusCard(in));  // no duration known
  // Durations round to the nearest second: 64.5 gives 1:05, and 64.4 below gives 1:04.
  in.sweep->lastDuration = 64.5;
  // With no items counted, the detail falls back to the number of groups, singular for one and
  // plural for zero. A non-zero item count takes precedence, as the 12,400 below shows.
  in.sweep->itemsSeen = 0;
  in.sweep->tileCount = 1;
  card = chooseStatusCard(in);
  EXPECT_EQ(card->title, "Sweep finished in 1:05");
  EXPECT_EQ(card->detail, "1 group found \u00b7 nothing moved yet");
  in.sweep->lastDuration = 64.4;
  in.sweep->tileCount = 0;
  EXPECT_EQ(chooseStatusCard(in)->title, "Sweep finished in 1:04");
  EXPECT_EQ(chooseStatusCard(in)->detail, "0 groups found \u00b7 nothing moved yet");
  in.sweep->itemsSeen = 12400;
  EXPECT_EQ(chooseStatusCard(in)->detail, "12K items looked at \u00b7 nothing moved yet");
  in.sweep->reclaimedBytes = 2'000'000;
  EXPECT_EQ(chooseStatusCard(in)->detail, "1.9 MB in the Trash \u00b7 put back from Activity");
  // Put Back from Activity brought part of it home, then all of it.
  in.sweep->putBack = SweepTotals::LastReclaimPutBack{2'000'000, 500'000, 1};
  // The second figure is what remains in the Trash: 500,000 / 1024 is 488 KB. When it reaches
  // zero, the text switches to the first figure, the whole amount moved, and says it all came
  // back.
  EXPECT_EQ(chooseStatusCard(in)->detail, "488 KB in the Trash \u00b7 put back from Activity");
  in.sweep->putBack = SweepTotals::LastReclaimPutBack{2'000'000, 0, 0};
  EXPECT_EQ(chooseStatusCard(in)->detail, "1.9 MB moved \u00b7 all came back");
  in.sweep->putBack.reset();

  in.section = S::activity;
  EXPECT_EQ(chooseStatusCard(in)->title, "History stays on this computer");
  EXPECT_EQ(chooseStatusCard(in)->detail, "90 days");
  // The journal's size is added only once it is known; 8192 / 1024 gives 8.0 KB.
  in.journalBytes = 8192;
  EXPECT_EQ(chooseStatusCard(in)->detail, "90 days \u00b7 8.0 KB");

  in.isWatching = true;
  for (S section : {S::findings, S::apps}) {
    in.section = section;
    EXPECT_FALSE(chooseStatusCard(in)) << int(section);
  }
  // The finished Sweep is still in the inputs, yet its card belongs to the cleanup page: today
  // shows the watching card, or none when watching is off.
  in.section = S::today;
  EXPECT_EQ(chooseStatusCard(in)->kind, Kind::watching);
  in.isWatching = false;
  EXPECT_FALSE(chooseStatusCard(in));
}

TEST(SidebarTest, WatchingAge) {
  test::setLocale("en_US", "UTC");
  // This is midnight UTC at the start of March 14, 2025, so a reading exactly one day older falls
  // on March 13. Another time zone could shift that date.
  const Date now = Date::fromSeconds(1'741'910'400);
  auto ago = [&](double seconds) { return GrowthWords::readingAge(now.addingSeconds(-seconds), now); };
  // A reading 30 seconds in the future, as after a clock change, counts as new instead of giving a
  // negative age.
  EXPECT_EQ(ago(-30), "just now");
  EXPECT_EQ(ago(59), "just now");
  EXPECT_EQ(ago(60), "1 min ago");
  // Ages round down: 3599 seconds is still 59 minutes, and 1439 minutes is still 23 hours. From
  // 1440 minutes on, the text carries a date instead.
  EXPECT_EQ(ago(59 * 60 + 59), "59 min ago");
  EXPECT_EQ(ago(60 * 60), "1 h ago");
  EXPECT_EQ(ago(1439 * 60), "23 h ago");
  EXPECT_NE(ago(1440 * 60).toStdString().find("Mar 13, 2025"), std::string::npos);
}

TEST(SidebarTest, ClickSelectsAndArrowKeysMoveStraightAfter) {
  AppContext context = test::appContext();
  AppState appState(context.preferences());
  MainView view(appState, WindowModels::Dependencies::live(context));
  view.resize(1240, 800);
  view.show();
  // Keyboard focus needs an active window, and the focus check after the click relies on it.
  QApplication::setActiveWindow(&view);
  BMSidebar* sidebar = view.sidebar();
  SidebarRow* row = sidebar->row(S::findings);
  test::clickAt(row, row->rect().center());
  EXPECT_EQ(view.state().section(), S::findings);
  EXPECT_TRUE(sidebar->hasFocus());
  // The rows are brought up to date explicitly before their selected state is read.
  sidebar->refreshNow();
  EXPECT_TRUE(sidebar->row(S::findings)->isSelected());
  EXPECT_FALSE(sidebar->row(S::today)->isSelected());

  // The keys go to the sidebar itself, which took the focus from the click. Down leads from
  // findings to apps, and two steps up pass findings again to reach cleanup.
  test::typeKey(sidebar, Qt::Key_Down);
  EXPECT_EQ(view.state().section(), S::apps);
  test::typeKey(sidebar, Qt::Key_Up);
  test::typeKey(sidebar, Qt::Key_Up);
  EXPECT_EQ(view.state().section(), S::cleanup);

  // A request section is turned into its page and flag at once.
  view.state().setSection(S::caches);
  EXPECT_EQ(view.state().section(), S::cleanup);
  EXPECT_TRUE(view.state().cleanupShowsCatalog());
  view.state().setSection(S::overview);
  EXPECT_EQ(view.state().section(), S::today);
  EXPECT_TRUE(view.state().showSystemData());
}

}  // namespace
}  // namespace bm
