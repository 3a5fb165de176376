#include <gtest/gtest.h>

#include <QApplication>

#include "app/MainView.h"
#include "app/Sidebar.h"
#include "app/WindowState.h"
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

namespace bm {
namespace {

using test::waitUntil;

// The main window with its real models over a fixture home whose Sweep
// finds one editor cache, one browser cache and one installer.
class ReclaimWindowTest : public test::SweepModelFixture {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    cacheFile("ide_caches", "Library/Caches/Code/blob.bin", 40960);
    cacheFile("browser_caches", "Library/Caches/Google/Chrome/data.bin", 20480);
    const std::string installer = tree.sizedFile("home/Downloads/Tool.dmg", 16384);
    installers->planned = test::installerPlan({"Tool.dmg"}, 16384);
    installers->planned.items[0].path = installer;
    prefs.setBool(MainView::onboardingCompletedKey, true);

    CompanionCenter::Environment env;
    env.preferences = &prefs;
    env.now = [] { return Date::now(); };
    env.makeSweep = [this](DistributionMode, QObject* parent) {
      SweepModel* model = makeModel().release();
      model->setParent(parent);
      return model;
    };
    companion = std::make_unique<CompanionCenter>(env);

    WindowModels::Dependencies deps = WindowModels::Dependencies::live(test::processPaths());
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

  AppState appState;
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

}  // namespace
}  // namespace bm
