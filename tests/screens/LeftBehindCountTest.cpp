#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "apps/AppScanner.h"
#include "apps/AppsEnvironment.h"
#include "apps/qt/UninstallViewModel.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FreedesktopTrash.h"
#include "screens/apps/AppsTexts.h"
#include "screens/sweep/SweepPageTexts.h"
#include "screens/today/TodayCards.h"
#include "screens/today/TodayFacts.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"
#include "support/LinuxAppHome.h"
#include "support/SignalCounter.h"
#include "sweep/AppsSweepSources.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepModelFixture.h"
#include "vault/ReclaimJournal.h"

namespace bm {
namespace {

using Kind = SweepTile::Kind;
using test::waitUntil;

constexpr size_t kMiB = 1024 * 1024;

// What removed apps left in one home, read by the Apps list and by the
// Sweep: four apps of two vendors, one of them only a small trace.
class LeftBehindCountTest : public test::SweepModelFixture {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    apps.emplace();
    appTrash = std::make_unique<FreedesktopTrash>(apps->trash(), [] { return std::vector<MountEntry>{}; });
    linux.emplace(*apps);
    apps->keep("com.tiny.One", "flatpak_data", 2 * kMiB);
    apps->keep("com.tiny.Two", "flatpak_data", 3 * kMiB);
    apps->keep("org.gone.Editor", "flatpak_data", 5 * kMiB);
    apps->keep("org.gone.Trace", "flatpak_data", 8 * 1024);
  }
  void TearDown() override {
    uninstall.reset();
    sweepModel.reset();
    appWorkers.drain(std::chrono::minutes(1));
    SweepModelFixture::TearDown();
  }

  // Three days ahead: what the test wrote "now" has been still for a day.
  AppsEnvironment appsEnvironment() {
    AppsEnvironment env;
    env.folders = linux->folders();
    env.paths = test::pathsOf(apps->home());
    env.journal = &appJournal;
    env.trash = appTrash.get();
    const Date later = Date::now().addingSeconds(3 * 86400);
    env.now = [later] { return later; };
    return env;
  }

  void open() {
    SweepModel::Environment env = environment();
    env.paths = test::pathsOf(apps->home());
    env.leftovers = std::make_shared<LeftoverSweepSource>(appsEnvironment(), &prefs);
    env.trash = appTrash.get();
    sweepModel = std::make_unique<SweepModel>(
        DistributionMode::direct, &prefs, [] { return std::set<std::string>{}; }, env);

    const AppsEnvironment appsSide = appsEnvironment();
    AppScanner::Environment scanning{appsSide.paths, {}, {}, std::nullopt};
    scanning.folders = linux->folders();
    UninstallViewModel::Environment appsEnv = UninstallViewModel::Environment::over(appsSide, scanning);
    appsEnv.runInBackground = [this](std::function<void()> work) { appWorkers.submit(std::move(work)); };
    appsEnv.workCenter = &center;
    appsEnv.preferences = &prefs;
    uninstall = std::make_unique<UninstallViewModel>(appsEnv);
  }

  void rescanBoth() {
    sweep(*sweepModel);
    test::SignalCounter planned(uninstall.get(), &UninstallViewModel::leftBehindPlannedChanged);
    uninstall->planLeftBehind();
    ASSERT_TRUE(waitUntil([&] { return !uninstall->isPlanningLeftBehind() && uninstall->leftBehindPlanned(); }));
  }

  // The three screens' figures, as each shows it.
  struct Shown {
    QString apps;
    size_t badge = 0;
    QString today;
    std::string cleanup;
  };
  Shown shown() {
    Shown figures;
    figures.apps = appsTexts::chipTitle(AppsFilter::leftBehind, *uninstall);
    figures.badge = uninstall->leftBehindForList().size();
    TodayFacts facts;
    facts.tiles = sweepModel->tiles();
    TodayCardsRow row({}, nullptr, [](BMSection) {});
    row.setFacts(facts);
    figures.today = row.leftoversCard()->title();
    if (const SweepTile* tile = SweepTotals::tileForKind(sweepModel->tiles(), Kind::leftovers))
      figures.cleanup = sweepPage::tileDetailText(*tile);
    return figures;
  }
  static void expectCount(const Shown& figures, int n, const char* when) {
    const QString apps = n == 1 ? "app" : "apps";
    EXPECT_EQ(figures.apps, QString("Left behind \u00b7 %1").arg(n)) << when;
    EXPECT_EQ(figures.badge, n) << when;
    EXPECT_EQ(figures.today, QString("%1 removed %2 left files behind").arg(n).arg(apps)) << when;
    EXPECT_EQ(QString::fromStdString(figures.cleanup),
              QString("%1 removed %2 \u00b7 matched by app ID, never by name").arg(n).arg(apps))
        << when;
  }

  std::optional<test::AppHome> apps;
  std::optional<test::LinuxAppHome> linux;
  std::unique_ptr<FreedesktopTrash> appTrash;
  ReclaimJournal appJournal{std::nullopt};
  WorkCenter center;
  WorkerPool appWorkers;
  std::unique_ptr<SweepModel> sweepModel;
  std::unique_ptr<UninstallViewModel> uninstall;
};

// The Apps list's Left behind chip, the sidebar's badge, Today's leftovers
// card and the Sweep's leftovers tile give one number: every removed app
// once, whoever shares its vendor, neither small traces nor the apps kept
// for a reinstall (those keep rows of their own); after a move and new looks
// all of them count the same again.
TEST_F(LeftBehindCountTest, AppsTodayAndCleanupCountTheSameRemovedApps) {
  open();
  rescanBoth();
  ASSERT_EQ(uninstall->smallLeftBehind().size(), 1u);
  expectCount(shown(), 3, "first look");
  rescanBoth();
  expectCount(shown(), 3, "looked again");

  uninstall->select(AppsSelection::leftBehind("org.gone.editor"));
  uninstall->keepLeftBehind();
  rescanBoth();
  expectCount(shown(), 2, "one kept for a reinstall");
  uninstall->setFilter(AppsFilter::leftBehind);
  ASSERT_EQ(uninstall->keptLeftBehindApps().size(), 1u);
  EXPECT_TRUE(uninstall->rows().back().kept);

  uninstall->setFilter(AppsFilter::leftBehind);
  uninstall->select(AppsSelection::leftBehind("com.tiny.one"));
  for (const AppsDetailItem& item : uninstall->detailItems())
    if (!uninstall->isTicked(item)) uninstall->toggleItem(item);
  ASSERT_TRUE(uninstall->canMove());
  uninstall->moveChecked();
  ASSERT_TRUE(waitUntil([&] { return uninstall->result().has_value() && !uninstall->isMoving(); }));
  rescanBoth();
  expectCount(shown(), 1, "after one app's leftovers moved");
}

}  // namespace
}  // namespace bm
