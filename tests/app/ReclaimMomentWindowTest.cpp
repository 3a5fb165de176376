#include <gtest/gtest.h>

#include <QApplication>

#include "app/AppContext.h"
#include "app/AppTestContext.h"
#include "app/MainView.h"
#include "app/Sidebar.h"
#include "app/WindowState.h"
#include "base/ByteFormat.h"
#include "companion/qt/CompanionCenter.h"
#include "kit/BMButton.h"
#include "model/AppState.h"
#include "model/ScanModel.h"
#include "screens/sweep/BMReclaimMoment.h"
#include "screens/sweep/CleanupView.h"
#include "screens/sweep/SweepReclaimBar.h"
#include "support/FixturePaths.h"
#include "support/WidgetInput.h"
#include "sweep/SweepTestSupport.h"
#include "sweep/qt/SweepModelFixture.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

using test::waitUntil;

// The main window with its real models over a fixture home whose Sweep
// finds one editor cache, one browser cache and one installer.
class ReclaimWindowTest : public test::SweepModelFixture {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    cacheFile("ide_caches", ".config/Code/Cache/blob.bin", 40960);
    cacheFile("browser_caches", ".cache/google-chrome/Default/Cache/data.bin", 20480);
    const std::string installer = tree.sizedFile("home/Downloads/Tool.dmg", 16384);
    installers->planned = test::installerPlan({"Tool.dmg"}, 16384);
    installers->planned.items[0].path = installer;
    prefs.setBool(MainView::onboardingCompletedKey, true);

    CompanionCenter::Environment env;
    env.preferences = &prefs;
    env.now = [] { return Date::now(); };
    env.runInBackground = workers.runner();
    env.makeSweep = [this](DistributionMode, QObject* parent) {
      SweepModel* model = makeModel().release();
      model->setParent(parent);
      return model;
    };
    companion = std::make_unique<CompanionCenter>(env);

    WindowModels::Dependencies deps = WindowModels::Dependencies::live(context);
    deps.companion = [this]() -> CompanionCenter& { return *companion; };
    deps.journal = [this]() -> ReclaimJournal& { return journal; };
    deps.workCenter = [this]() -> WorkCenter& { return center; };
    deps.preferences = [this]() -> PreferenceStore& { return prefs; };
    view = std::make_unique<MainView>(appState, deps);
    view->resize(1240, 800);
    view->show();
    QApplication::setActiveWindow(view.get());
    view->setUp();
  }

  void TearDown() override {
    view.reset();
    companion.reset();
    SweepModelFixture::TearDown();
  }

  SweepModel& sweepModel() { return *view->models().sweep(); }

  // The home scan and the reviews a Sweep sets off have ended: nothing but
  // the Sweep itself changes the window's stages any more.
  bool settled() {
    WindowModels& models = view->models();
    const bool quiet = waitUntil([&] {
      return !models.scan().isScanning() && !models.stages().full.isRunning() && workersIdle() &&
             sweepModel().stillMeasuringKinds().empty();
    });
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return quiet;
  }

  BMReclaimMoment* moment() const { return view->findChild<BMReclaimMoment*>(); }

  // Nothing lies over the sidebar: a point of its first row is the row's.
  bool sidebarReachable() const {
    SidebarRow* row = view->sidebar()->row(BMSection::today);
    const QPoint centre = row->mapTo(view.get(), row->rect().center());
    QWidget* hit = view->childAt(centre);
    return row->isVisible() && hit && (hit == row || row->isAncestorOf(hit));
  }

  // Ticks only `kind` and presses the Sweep page's Reclaim; waits for the
  // finished moment.
  BMReclaimMoment* reclaimOnly(SweepTile::Kind kind) {
    SweepModel& model = sweepModel();
    const std::set<SweepTile::Kind> ticked = model.selection();
    for (SweepTile::Kind other : ticked)
      if (other != kind) model.toggleKind(other);
    if (!model.selection().count(kind)) model.toggleKind(kind);
    view->state().setSection(BMSection::cleanup);
    auto* page = qobject_cast<CleanupView*>(view->currentPage());
    if (!page) return nullptr;
    page->refresh();
    if (!settled()) return nullptr;
    BMButton* button = page->reclaimBar()->reclaimButton();
    if (!button->isEnabled()) return nullptr;
    button->click();
    if (!waitUntil([&] { return moment() && moment()->isVisible() && moment()->doneButton()->isVisible(); }))
      return nullptr;
    return settled() ? moment() : nullptr;
  }

  bool closed() {
    return waitUntil([&] { return !moment() && sweepModel().stage() == SweepStage::results && sidebarReachable(); });
  }

  AppContext context = test::appContext();
  AppState appState{context.preferences()};
  std::unique_ptr<CompanionCenter> companion;
  std::unique_ptr<MainView> view;
};

TEST_F(ReclaimWindowTest, DoneReturnAndEscapeEachCloseTheMomentAndTheNextReclaimWorksTheSame) {
  sweep(sweepModel());
  ASSERT_TRUE(sweepModel().tileForKind(SweepTile::Kind::developer));
  ASSERT_TRUE(sweepModel().tileForKind(SweepTile::Kind::appCaches));
  ASSERT_TRUE(sweepModel().tileForKind(SweepTile::Kind::installers));
  EXPECT_TRUE(sidebarReachable());

  // Done, clicked: the moment goes, the sidebar is back and the tile it
  // moved is gone from the page.
  BMReclaimMoment* shown = reclaimOnly(SweepTile::Kind::developer);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(sidebarReachable());
  EXPECT_EQ(shown->lines().size(), 1u);
  test::clickAt(shown->doneButton(), shown->doneButton()->rect().center());
  ASSERT_TRUE(closed());
  EXPECT_FALSE(sweepModel().tileForKind(SweepTile::Kind::developer));

  // Return, from wherever the focus went: the moment took it.
  shown = reclaimOnly(SweepTile::Kind::installers);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(shown->isAncestorOf(QApplication::focusWidget()));
  test::typeKey(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(closed());
  EXPECT_FALSE(sweepModel().tileForKind(SweepTile::Kind::installers));
  EXPECT_TRUE(view->sidebar()->isAncestorOf(QApplication::focusWidget()));

  // Escape, the same way out.
  shown = reclaimOnly(SweepTile::Kind::appCaches);
  ASSERT_TRUE(shown);
  test::typeKey(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(closed());
  EXPECT_EQ(installers->reclaims, 1);
}

// A Put Back from Activity brings home what the Sweep moved: the page's Trash
// tile is measured again and the sidebar's card no longer says it is in the
// Trash.
TEST_F(ReclaimWindowTest, PutBackFromActivityPutsTheTrashTileAndTheSidebarCardRight) {
  sweep(sweepModel());
  const std::optional<SweepTile> before = sweepModel().tileForKind(SweepTile::Kind::trash);
  BMReclaimMoment* shown = reclaimOnly(SweepTile::Kind::developer);
  ASSERT_TRUE(shown);
  test::clickAt(shown->doneButton(), shown->doneButton()->rect().center());
  ASSERT_TRUE(closed());
  const uint64_t moved = sweepModel().reclaimedBytes();
  ASSERT_GT(moved, 0u);
  const auto trashTileBytes = [&] {
    const std::optional<SweepTile> tile = sweepModel().tileForKind(SweepTile::Kind::trash);
    return tile ? tile->bytes : 0;
  };
  ASSERT_TRUE(waitUntil([&] { return trashTileBytes() >= moved; }));
  ASSERT_TRUE(waitUntil([&] {
    const std::optional<StatusCard>& card = view->sidebar()->statusCard();
    return card && card->detail ==
                       QString::fromStdString(formatByteCount(moved)) + " in the Trash \u00b7 put back from Activity";
  }));

  std::optional<PutBackSummary> back;
  bm::putBack(
      journal, *sweepModel().journalEntryID(), std::nullopt, [&](const PutBackSummary& summary) { back = summary; },
      center, *trash, test::pathsOf(home), workers);
  ASSERT_TRUE(waitUntil([&] { return back.has_value(); }));
  ASSERT_GT(back->restoredCount, 0);
  EXPECT_TRUE(waitUntil([&] { return trashTileBytes() == (before ? before->bytes : 0); }));
  EXPECT_TRUE(waitUntil([&] {
    const std::optional<StatusCard>& card = view->sidebar()->statusCard();
    return card && card->detail == QString::fromStdString(formatByteCount(moved)) + " moved \u00b7 all came back";
  })) << view->sidebar()->statusCard().value_or(StatusCard{}).detail.toStdString();
}

// Reclaim, Put it all back, then Sweep again: the card names the new Sweep,
// which has moved nothing, and says so; the earlier reclaim's outcome is not
// this Sweep's.
TEST_F(ReclaimWindowTest, TheSidebarCardSpeaksOfTheSweepItNames) {
  sweep(sweepModel());
  BMReclaimMoment* shown = reclaimOnly(SweepTile::Kind::developer);
  ASSERT_TRUE(shown);
  const uint64_t moved = sweepModel().movedBytes();
  ASSERT_GT(moved, 0u);
  test::clickAt(shown->putBackButton(), shown->putBackButton()->rect().center());
  ASSERT_TRUE(waitUntil([&] { return shown->message().has_value(); }));
  test::clickAt(shown->doneButton(), shown->doneButton()->rect().center());
  ASSERT_TRUE(closed());
  const auto detail = [&] {
    const std::optional<StatusCard>& card = view->sidebar()->statusCard();
    return card ? card->detail : QString();
  };
  const QString allBack = QString::fromStdString(formatByteCount(moved)) + " moved \u00b7 all came back";
  ASSERT_TRUE(waitUntil([&] { return detail() == allBack; })) << detail().toStdString();

  view->startSweep();
  ASSERT_TRUE(waitUntil([&] { return sweepModel().stage() == SweepStage::results; }));
  ASSERT_TRUE(settled());
  EXPECT_TRUE(waitUntil([&] { return detail().endsWith(" \u00b7 nothing moved yet"); })) << detail().toStdString();
  EXPECT_TRUE(view->sidebar()->statusCard()->title.startsWith("Sweep finished in "));
}

}  // namespace
}  // namespace bm
