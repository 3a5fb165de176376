/*
 * Drives the Apps screen's widgets over a real UninstallViewModel whose environment is built from
 * fakes, so scans and moves touch no installed app. A test may first change the fixture's lists or
 * flags, which the fakes read when they run; it then scans and selects an app, and the queued work
 * waits until workers.settle() runs it. Button clicks go through the model to the fakes, and the
 * outcome is read back from the model, the fixture's records and the widgets. Model changes reach
 * widgets through a coalesced signal, so it has to be landed before a widget is looked at.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "apps/qt/AppsLists.h"
#include "apps/qt/AppsModelTestSupport.h"
#include "apps/qt/UninstallViewModel.h"
#include "base/ByteFormat.h"
#include "jobs/qt/WorkCenter.h"
#include "kit/BMButton.h"
#include "kit/BMScroll.h"
#include "kit/BMSheetHost.h"
#include "kit/BMText.h"
#include "screens/apps/AppsActionRow.h"
#include "screens/apps/AppsControls.h"
#include "screens/apps/AppsDetailPane.h"
#include "screens/apps/AppsIconCache.h"
#include "screens/apps/AppsListColumn.h"
#include "screens/apps/AppsListView.h"
#include "screens/apps/AppsParts.h"
#include "screens/apps/AppsTexts.h"
#include "screens/apps/AppsView.h"
#include "support/TempTree.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

// Unsigned 64-bit, so products such as 40 * kMB are 64-bit too. The expected texts count in the
// same 1024-based unit: 41 * kMB reads "41.0 MB".
constexpr uint64_t kMB = 1024 * 1024;

// The id doubles as the path of the AppImage and is what the tests select by; appId is a separate
// string, which the fake leftover scan puts into its cache path.
InstalledApp appNamed(const std::string& name, uint64_t size) {
  InstalledApp app;
  app.id = app.appPath = "/home/u/Applications/" + name + ".AppImage";
  app.appId = "org.sample." + name;
  app.name = name;
  app.appSize = size;
  app.spotlightIndexed = true;
  return app;
}

// The screen over a model of fakes whose workers run when the test says so.
struct AppsScreenTest : ::testing::Test {
  // Declared first, since the icon cache and the model's environment both take their runner from
  // it. Sharing one queue means a single settle() serves both.
  test::ManualWorkers workers;
  AppsIconCache icons{workers.runner()};
  WorkCenter center;
  std::vector<InstalledApp> installed = {appNamed("Alpha", 40 * kMB), appNamed("Beta", 20 * kMB)};
  // One removed app with two leftovers, 5 MB and 3 MB. The fake plan copies this list when it
  // runs, so a test can replace it before scanning.
  std::vector<LeftBehindApp> removed = {test::leftBehindApp("org.sample.gone", {5 * kMB, 3 * kMB})};
  // Names in the order the fake move received them; empty proves that no move was started.
  std::vector<std::string> uninstalled;
  int scans = 0;
  bool lookFails = false;  // the detail's look at what an app keeps fails

  // Runs while the fixture is still being constructed, so it may only use members declared above
  // `model`. The lambdas hold `this` and read the lists and flags at call time, not as they are
  // now.
  UninstallViewModel::Environment environment() {
    UninstallViewModel::Environment env;
    env.scanInstalledApps = [this](std::stop_token) {
      ++scans;
      return installed;
    };
    // Each app is given 1 MB of data, so the scan's totals are 41 MB for Alpha, 21 MB for Beta and
    // 62 MB together.
    env.measureAppData = [](const std::string&, const std::string& name, std::stop_token) {
      LeftoverScanResult scan;
      scan.leftovers.push_back({"caches", "Caches", "/home/u/.cache/" + name, kMB, LeftoverCategory::cache, true});
      scan.totalBytes = kMB;
      return std::optional<LeftoverScanResult>(scan);
    };
    // The closer look at a selected app. On success it finds the same 1 MB that measureAppData
    // reported, so the detail and the row agree; with lookFails set it throws while the earlier
    // measurement still succeeds.
    env.scanLeftovers = [this](const InstalledApp& app, std::stop_token) {
      if (lookFails) throw UninstallError::scanFailed("~/.config: Permission denied");
      LeftoverScanResult scan;
      scan.appId = app.appId;
      scan.appName = app.name;
      scan.leftovers.push_back(
          {"caches", "Caches", "/home/u/.cache/" + app.appId, kMB, LeftoverCategory::cache, true, "2049:1"});
      scan.totalBytes = kMB;
      return scan;
    };
    env.planLeftBehind = [this](std::stop_token) { return LeftBehindPlan{removed, "n1", true, {}}; };
    // Records the name and reports the app's own path as moved, whatever leftovers were ticked.
    // `installed` is left as it was, so a further fake scan would still return the app.
    env.uninstallApp = [this](const InstalledApp& app, bool, const std::vector<Leftover>&,
                              const std::optional<std::string>&, const std::map<std::string, std::string>&,
                              const UninstallService::JournalRequest&) {
      uninstalled.push_back(app.name);
      UninstallService::RecycleOutcome outcome;
      UninstallService::summarizeMoves({{app.appPath, "/home/u/.local/share/Trash/files/" + app.name + ".AppImage"}},
                                       {{app.appPath, app.appSize}}, outcome);
      outcome.appMoved = true;
      outcome.journalEntryID = Uuid::random();
      return outcome;
    };
    env.recycleLeftBehind = [](const std::vector<OrphanLeftoverEntry>&, const std::string&,
                               const UninstallService::JournalRequest&) { return UninstallService::RecycleOutcome{}; };
    // No app counts as running and each bundle counts as movable, so neither condition gets in the
    // way of a move.
    env.isRunning = [](const std::string&) { return false; };
    env.bundleMovable = [](const std::string&) { return true; };
    env.runInBackground = workers.runner();
    // Answers at once with an empty summary instead of going through the workers.
    env.putBack = [](const Uuid&, std::function<void(const PutBackSummary&)> done) { done(PutBackSummary{}); };
    env.workCenter = &center;
    env.home = "/home/u";
    return env;
  }

  // Last member on purpose: its initializer calls environment(), which needs the workers and the
  // center already built, and it is destroyed before the things its lambdas and the center pointer
  // refer to.
  std::unique_ptr<UninstallViewModel> model = std::make_unique<UninstallViewModel>(environment());

  // Brings the model to the state after a finished scan. Persistence of kept apps is switched off
  // first, so that keeping one stays within its test.
  UninstallViewModel& scanned() {
    model->setPersistsKept(false);
    model->scanApps();
    workers.settle();
    return *model;
  }
};

// The buttons of a widget tree with this text, shown or not.
template <typename Button>
std::vector<Button*> buttonsTitled(QWidget& root, const QString& title) {
  // findChildren searches the whole tree, hidden widgets included, and the text must match
  // exactly. A label with a count or size therefore has to be spelled out in full.
  std::vector<Button*> found;
  for (Button* button : root.findChildren<Button*>())
    if (button->text() == title) found.push_back(button);
  return found;
}

// Lays the widget out at a detail pane's size and lands the model's
// coalesced change signal.
void show(QWidget& widget) {
  // Landing first lets the widgets take up the model's state before they are laid out; landing
  // again delivers what the rendering itself posted. A widget already 200 or more wide keeps its
  // size, so tests can choose their own beforehand.
  test::ManualWorkers::land();
  if (widget.size().width() < 200) widget.resize(640, 700);
  test::renderWidget(widget);
  test::ManualWorkers::land();
}

// isVisibleTo asks whether the button would show if the root did, so the root need not be on
// screen. Returns null when no match is visible.
AppsButton* visibleButton(QWidget& root, const QString& title) {
  for (AppsButton* button : buttonsTitled<AppsButton>(root, title))
    if (button->isVisibleTo(&root)) return button;
  return nullptr;
}

TEST_F(AppsScreenTest, ThePaneShowsTheResultOverTheSelectionAndTheEmptyDetailOtherwise) {
  // Built before the scan, so the same pane is followed from the empty detail through both kinds
  // of selection to the result.
  AppsDetailPane pane(*model, icons, {});
  EXPECT_EQ(pane.shows(), AppsDetailPane::Shows::empty);

  scanned();
  model->select(AppsSelection::installed(installed[0].id));
  workers.settle();
  EXPECT_EQ(pane.shows(), AppsDetailPane::Shows::installed);
  model->select(AppsSelection::leftBehind("org.sample.gone"));
  workers.settle();
  EXPECT_EQ(pane.shows(), AppsDetailPane::Shows::leftBehind);

  model->select(AppsSelection::installed(installed[1].id));
  workers.settle();
  model->moveChecked();
  workers.settle();
  ASSERT_TRUE(model->result());
  EXPECT_EQ(pane.shows(), AppsDetailPane::Shows::result);
  // A selection exists at the same time as the result, which shows that the result takes
  // precedence in the pane.
  EXPECT_TRUE(model->selection());
  show(pane);

  // "Done" leaves the result and the model picks a row again.
  AppsButton* done = visibleButton(pane, "Done");
  ASSERT_NE(done, nullptr);
  done->click();
  workers.settle();
  EXPECT_FALSE(model->result());
  EXPECT_NE(pane.shows(), AppsDetailPane::Shows::result);
}

TEST_F(AppsScreenTest, TheMoveButtonOnlyAsksAndCancelChangesNothing) {
  scanned();
  model->select(AppsSelection::installed(installed[0].id));
  workers.settle();
  // Declaration order matters here: the pane is a child of the window and its sheets call the host
  // by reference, so the pane must be destroyed first, then the host, then the window.
  QWidget window;
  BMSheetHost host(&window);
  AppsSheets sheets{[&](QWidget* sheet, std::function<void()> onEscape) { host.present(sheet, std::move(onEscape)); },
                    [&] { host.dismiss(); }};
  AppsDetailPane pane(*model, icons, sheets, &window);
  pane.resize(640, 700);
  window.resize(900, 700);
  show(window);

  // Alpha's 40 MB and its one 1 MB cache, both ticked from the start: 2 items, 41.0 MB.
  const QString label = QString::fromUtf8("Move 2 items to the Trash \u00b7 41.0 MB");
  AppsButton* move = visibleButton(pane, label);
  ASSERT_NE(move, nullptr);
  ASSERT_TRUE(move->isEnabled());
  move->click();
  ASSERT_TRUE(host.isPresenting());
  EXPECT_TRUE(uninstalled.empty());
  // A copy of the ticks, to compare with after the sheet is cancelled.
  const std::set<std::string> ticksBefore = model->toggled();

  // Searched from the window, because the sheet is presented there and not inside the pane.
  AppsButton* cancel = visibleButton(window, "Cancel");
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  QApplication::processEvents();
  EXPECT_FALSE(host.isPresenting());
  EXPECT_TRUE(uninstalled.empty());
  EXPECT_EQ(model->toggled(), ticksBefore);

  // Unticking both leaves nothing to move: the button says so and is off.
  for (const AppsDetailItem& item : std::vector<AppsDetailItem>(model->detailItems())) model->toggleItem(item);
  show(window);
  move = visibleButton(pane, "Nothing ticked");
  ASSERT_NE(move, nullptr);
  EXPECT_FALSE(move->isEnabled());
  // Toggling both items again restores the ticks and so the first label. The loop walks a copy of
  // the items, which stays valid even if toggling changes the model's own list.
  for (const AppsDetailItem& item : std::vector<AppsDetailItem>(model->detailItems())) model->toggleItem(item);
  show(window);
  visibleButton(pane, label)->click();
  AppsButton* confirm = visibleButton(window, "Move to the Trash");
  ASSERT_NE(confirm, nullptr);
  confirm->click();
  // Confirming only queues the move; the fake records "Alpha" when the workers run.
  workers.settle();
  show(window);
  EXPECT_EQ(uninstalled, std::vector<std::string>{"Alpha"});
  EXPECT_FALSE(host.isPresenting());
  EXPECT_EQ(pane.shows(), AppsDetailPane::Shows::result);
}

TEST_F(AppsScreenTest, DismissRemovesOnlyTheErrorNotice) {
  scanned();
  model->select(AppsSelection::leftBehind("org.sample.gone"));
  workers.settle();
  AppsDetailPane pane(*model, icons, {});
  show(pane);
  const auto notices = [&] { return pane.findChildren<AppsNotice*>().size(); };
  // The pane can hold other notices, so the test compares against this count rather than against
  // zero.
  const size_t before = notices();
  model->setErrorMessage("Nothing moved.");
  show(pane);
  ASSERT_EQ(notices(), before + 1);
  const std::vector<BMButton*> dismiss = buttonsTitled<BMButton>(pane, "Dismiss");
  ASSERT_EQ(dismiss.size(), 1u);
  dismiss.front()->click();
  show(pane);
  // Qt holds back deleteLater() deletions until control returns to the event loop, unless they are
  // sent explicitly like this. Without it a notice awaiting deletion would still be found and
  // counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(model->errorMessage());
  EXPECT_EQ(notices(), before);
  EXPECT_NE(pane.itemCard(), nullptr);
  EXPECT_NE(pane.findChild<AppsShieldNote*>(), nullptr);
}

// A move refused below a long list of items: the notice saying why comes
// into view instead of lying under the list's fold.
TEST_F(AppsScreenTest, AnErrorBelowALongListIsScrolledIntoView) {
  // 24 items in a pane only 520 high, so that the list is longer than the viewport. It has to
  // replace `removed` before scanned() copies it.
  std::vector<uint64_t> sizes(24, 2 * kMB);
  removed = {test::leftBehindApp("org.sample.gone", sizes)};
  scanned();
  model->select(AppsSelection::leftBehind("org.sample.gone"));
  workers.settle();
  AppsDetailPane pane(*model, icons, {});
  pane.resize(640, 520);
  show(pane);
  model->setErrorMessage("Nothing moved: every item changed since it was measured.");
  show(pane);
  QCoreApplication::processEvents();
  AppsNotice* notice = nullptr;
  // Picks the error notice by its button, since notices without one may be in the pane as well.
  for (AppsNotice* found : pane.findChildren<AppsNotice*>())
    if (!found->findChildren<BMButton*>().empty()) notice = found;
  ASSERT_TRUE(notice);
  auto* scroll = pane.findChild<BMScroll*>();
  ASSERT_TRUE(scroll);
  // The notice's rectangle in viewport coordinates; contains() holds only if it is visible in
  // full, not just by an edge.
  const QRect inViewport(notice->mapTo(scroll->viewport(), QPoint(0, 0)), notice->size());
  EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport))
      << inViewport.y() << "+" << inViewport.height() << " in " << scroll->viewport()->height();
}

// After a failed look the header's title keeps the total the app's row and
// the page count, its data measured before; the facts line names that data
// as not listed, beside a list holding the app alone.
TEST_F(AppsScreenTest, AFailedLooksHeaderKeepsTheMeasuredTotalAndNamesItsDataUnlisted) {
  scanned();
  // Set after the scan, so Alpha's 1 MB is already measured and only the looks that follow fail.
  lookFails = true;
  model->select(AppsSelection::installed(installed[0].id));
  workers.settle();
  ASSERT_TRUE(model->errorMessage());
  ASSERT_EQ(model->detailItems().size(), 1u);  // the app itself
  AppsDetailPane pane(*model, icons, {});
  show(pane);
  auto* header = pane.findChild<AppsDetailHeader*>();
  ASSERT_NE(header, nullptr);
  const QList<BMText*> texts = header->findChildren<BMText*>();
  ASSERT_GE(texts.size(), 2);
  const std::optional<InstalledApp> alpha = model->selectedInstalledApp();
  ASSERT_TRUE(alpha && alpha->data);
  // 40 MB of app plus 1 MB of data; Beta adds 20 + 1, which makes the 62 MB below.
  EXPECT_EQ(appsLists::appTotalBytes(*alpha), 41 * kMB);  // the row's figure, counted in the page's total
  EXPECT_EQ(model->totalAppBytes(), 62 * kMB);
  EXPECT_EQ(texts[0]->text(), "Alpha takes " + QString::fromStdString(formatByteCount(41 * kMB)));
  EXPECT_TRUE(texts[1]->text().endsWith(
      QString::fromUtf8("The app is 40.0 MB; its data, 1.0 MB in 1 place, couldn\u2019t be listed.")))
      << texts[1]->text().toStdString();
}

TEST_F(AppsScreenTest, KeepingALeftBehindAppSwapsItsButtonAndMovesTheSelectionOn) {
  scanned();
  model->select(AppsSelection::leftBehind("org.sample.gone"));
  workers.settle();
  AppsDetailPane pane(*model, icons, {});
  show(pane);
  // One app is in the list, so keeping it should take the chip from 1 to 0.
  const size_t before = model->leftBehindForList().size();
  AppsButton* keep = visibleButton(pane, QString::fromUtf8("Keep \u2014 I may reinstall"));
  ASSERT_NE(keep, nullptr);
  keep->click();
  workers.settle();
  EXPECT_EQ(model->keptLeftBehind().count("org.sample.gone"), 1u);
  // Kept for a reinstall: a row of its own, no longer counted as left behind.
  EXPECT_EQ(appsTexts::chipTitle(AppsFilter::leftBehind, *model),
            QString::fromUtf8("Left behind \u00b7 %1").arg(before - 1));
  EXPECT_NE(model->selection(), AppsSelection::leftBehind("org.sample.gone"));

  // Keeping moved the selection away, so the app is selected again to reach the button that undoes
  // it.
  model->select(AppsSelection::leftBehind("org.sample.gone"));
  workers.settle();
  show(pane);
  AppsButton* stop = visibleButton(pane, "Stop keeping");
  ASSERT_NE(stop, nullptr);
  stop->click();
  // Checked without settling: the keep is undone during the click itself, and this time the
  // selection stays where it is.
  EXPECT_EQ(model->keptLeftBehind().count("org.sample.gone"), 0u);
  EXPECT_EQ(model->selection(), AppsSelection::leftBehind("org.sample.gone"));
}

TEST_F(AppsScreenTest, TheListColumnFollowsTheScanAndTheFilters) {
  AppsListColumn column(*model, icons);
  // Landed but not settled: the scan has begun while its work still waits in the queue, which is
  // the only moment the first-scan state and the chips without counts can be seen.
  model->scanApps();
  test::ManualWorkers::land();
  EXPECT_EQ(column.middle(), AppsListColumn::Middle::firstScan);
  std::vector<QString> titles;
  for (AppsFilterChip* chip : column.chips()) titles.push_back(chip->text());
  EXPECT_EQ(titles, (std::vector<QString>{"All", "Unused 6 months", "Left behind", "With big data"}));

  workers.settle();
  EXPECT_EQ(column.middle(), AppsListColumn::Middle::rows);
  titles.clear();
  for (AppsFilterChip* chip : column.chips()) titles.push_back(chip->text());
  EXPECT_EQ(titles, (std::vector<QString>{"All", QString::fromUtf8("Unused 6 months \u00b7 0"),
                                          QString::fromUtf8("Left behind \u00b7 1"),
                                          QString::fromUtf8("With big data \u00b7 0")}));
  EXPECT_EQ(column.list()->rows().size(), 3u);  // the left-behind app first, then the installed ones

  // Chips are addressed by the order checked above: 3 is "With big data", which matches nothing
  // here, and 2 is "Left behind", which matches one app.
  column.chips()[3]->click();
  test::ManualWorkers::land();
  EXPECT_EQ(model->filter(), AppsFilter::bigData);
  EXPECT_EQ(column.middle(), AppsListColumn::Middle::empty);
  column.chips()[2]->click();
  test::ManualWorkers::land();
  EXPECT_EQ(column.middle(), AppsListColumn::Middle::rows);
  ASSERT_EQ(column.list()->rows().size(), 1u);
  EXPECT_FALSE(column.list()->rows().front().isInstalled());
}

// Today's Apps figure is the apps' own size the page records; the header
// says that figure and their data apart.
TEST_F(AppsScreenTest, TheHeaderSaysTodaysAppsFigure) {
  UninstallViewModel& m = scanned();
  EXPECT_EQ(m.totalBundleBytes(), 60 * kMB);
  const std::optional<QString> header = appsTexts::headerSubtitle(m);
  ASSERT_TRUE(header);
  // The unsigned difference cannot wrap as long as the total includes the apps' own size: 62 - 60
  // leaves 2 MB, giving "2 · 60.0 MB + 2.0 MB of data".
  const uint64_t data = m.totalAppBytes() - m.totalBundleBytes();
  QString expected = QString::fromUtf8("2 \u00b7 ") + QString::fromStdString(formatByteCount(60 * kMB));
  if (data > 0) expected += " + " + QString::fromStdString(formatByteCount(data)) + " of data";
  EXPECT_EQ(*header, expected);
}

TEST_F(AppsScreenTest, NoRowIsSelectedWhileAResultShows) {
  scanned();
  AppsListColumn column(*model, icons);
  // Sized and rendered before anything is grabbed, so that both pictures come from a laid-out
  // list.
  column.resize(360, 700);
  test::renderWidget(column);
  model->select(AppsSelection::installed(installed[1].id));
  workers.settle();
  model->moveChecked();
  workers.settle();
  ASSERT_TRUE(model->result());
  // The moved app has left the list; the remaining rows are drawn unselected.
  const QImage shown = column.list()->viewport()->grab().toImage();
  model->dismissResult();
  workers.settle();
  ASSERT_TRUE(model->selection());
  // Dismissing the result brings a selection back, so the drawn row highlight should make this
  // picture differ from the earlier one.
  const QImage selected = column.list()->viewport()->grab().toImage();
  EXPECT_NE(shown, selected);
}

TEST_F(AppsScreenTest, ThePageScansOnceWhenShown) {
  // No scanned() here: showing the view is what has to start the scan.
  AppsView view(*model, nullptr);
  view.resize(900, 700);
  test::renderWidget(view);
  EXPECT_EQ(view.listColumn()->width(), 372);
  workers.settle();
  EXPECT_EQ(scans, 1);
  view.hide();
  view.show();
  // Runs whatever a second showing might have queued, so the unchanged count means no new scan was
  // started.
  workers.settle();
  EXPECT_EQ(scans, 1);
  view.resize(600, 700);
  QApplication::processEvents();
  EXPECT_EQ(view.listColumn()->width(), 300);
}

}  // namespace
}  // namespace bm
