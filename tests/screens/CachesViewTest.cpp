/*
 * Drives the All caches page as a user would, over a real view model with a scripted measuring
 * step. The fixture writes small files into a test home and answers measurements from a table of
 * sizes, while a clean really moves the files into the fixture's Trash. Tests click rows, switches
 * and buttons, wait for the model to reach a step, and then read the page's state, texts and
 * selection. Some also place the page in a larger window or inside the Sweep page, where both
 * share one preference store. A last test covers the measuring view alone, with a clock it sets by
 * hand.
 */
#include <QAbstractButton>
#include <QCoreApplication>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "kit/BMButton.h"
#include "kit/BMCenteredState.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMResultView.h"
#include "kit/BMSheetHost.h"
#include "kit/BMText.h"
#include "kit/BMToggle.h"
#include "kit/ConfirmTrashSheet.h"
#include "screens/sweep/BMMeasuringView.h"
#include "screens/sweep/CachesActionBar.h"
#include "screens/sweep/CachesGroupTable.h"
#include "screens/sweep/CachesView.h"
#include "screens/sweep/CatalogRow.h"
#include "screens/sweep/CleanupView.h"
#include "support/WidgetInput.h"
#include "support/WidgetSnapshot.h"
#include "sweep/SkippedTargets.h"
#include "sweep/qt/SweepModelFixture.h"

namespace bm {
namespace {

using test::waitUntil;

// Decimal megabytes, the unit in which the page's 10 MB limit is counted.
constexpr uint64_t MB = 1'000'000;

// The All caches page over a caches-page model whose measuring reads sizes
// from a table and whose clean moves the fixture's files through the fixture
// Trash, beside a real Sweep model of the same home.
class CachesViewTest : public test::SweepModelFixture {
 protected:
  // The base must be set up first, since the files, the Trash and the workers used here belong to
  // it. The files hold a few kilobytes, while the table claims tens of megabytes for the same
  // targets: the table decides what the page lists, the files decide what a clean moves. The
  // messaging entry lies one byte under the 10 MB limit.
  void SetUp() override {
    SweepModelFixture::SetUp();
    browserFile = cacheFile("browser_caches", ".cache/chromium/Default/Cache/blob", 16384);
    cacheFile("ide_caches", ".cache/zed/db/state.bin", 8192);
    jsFile = cacheFile("javascript_tools", ".npm/_cacache/index", 4096);
    sizes = {{"browser_caches", 50 * MB},
             {"ide_caches", 30 * MB},
             {"javascript_tools", 12 * MB},
             {"messaging_caches", 9'999'999}};
    preferences.owner = &preferencesOwner;
    preferences.scanPrefs = [] { return CleanupPreferences::Map{}; };
    preferences.cleanPrefs = [] { return CleanupPreferences::Map{}; };
    cleaner = std::make_unique<CleanerViewModel>(preferences, cleanerService(), workers);
  }
  // The page was built over a reference to the cleaner, and the cleaner uses the fixture's workers
  // and Trash. They are taken down in that order, before the base clears away what they rest on.
  void TearDown() override {
    page.reset();
    cleaner.reset();
    SweepModelFixture::TearDown();
  }

  // Makes services whose measuring step is a lookup. The lambdas hold pointers to the table and
  // the failure text, not copies, so a test can change either between two measurements and the
  // next one sees it. Both must stay put while a measurement runs.
  CleanerViewModel::ServiceFactory cleanerService() {
    auto shared = work;
    auto table = &sizes;
    auto failure = &measureFailure;
    Trash* fixtureTrash = trash.get();
    return [shared, table, failure, fixtureTrash] {
      CleaningService::Engine engine{
          [table, failure](const std::vector<Target>& targets, ProgressCallback&) {
            // A non-empty text makes the whole measurement fail, before a single size is returned.
            if (!failure->empty()) throw CleaningError::ioError(*failure);
            ScanResult result;
            for (const Target& t : targets) {
              const auto it = table->find(t.id);
              // A target without an entry in the table measures as zero, which keeps the rest of
              // the catalog out of the list.
              result.perTargetBytes.push_back({t.id, it == table->end() ? 0 : it->second});
            }
            return result;
          },
          [shared](const std::vector<Target>& t, ProgressCallback&) { return shared->plan(t); },
          [](const std::string&) {}};
      return std::make_shared<CleaningService>(engine, fixtureTrash);
    };
  }

  // Without a probe of its own a test gets a fixed volume of 500,000 MB with 120,000 MB free, the
  // numbers the result test calculates with. The page is shown at once because a hidden one does
  // not present its sheet.
  CachesView& open(CachesView::StorageProbe probe = {}) {
    if (!probe)
      probe = [] {
        StorageReport report;
        report.totalCapacity = 500'000 * MB;
        report.available = 120'000 * MB;
        return std::optional<StorageReport>(report);
      };
    page = std::make_unique<CachesView>(*cleaner, prefs, probe, trash->homeTrash());
    page->resize(900, 700);
    page->show();
    return *page;
  }
  // Waits for the end of the scanning step, not for success, so that the failing measurement can
  // use it too. This depends on the click entering that step before it returns; otherwise the wait
  // would be over at once.
  void measure() {
    page->measureButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cleaner->step() != AppStep::scanning; }));
  }
  // Waits for a number of polls, not for a condition: the predicate counts its own calls and holds
  // on the sixth. It is meant for updates that arrive a little after the call that caused them.
  void settle() {
    ASSERT_TRUE(waitUntil([n = 0]() mutable { return ++n > 5; }));
  }
  // The ids in the order the table shows its rows, so one comparison checks both which targets are
  // listed and how they are sorted.
  std::vector<std::string> rowIds() const {
    std::vector<std::string> ids;
    for (CatalogRow* row : page->table()->rows()) ids.push_back(row->target().id);
    return ids;
  }
  // Null covers three situations: the page has no sheet host yet, the host shows nothing, or it
  // shows a sheet of another kind.
  ConfirmTrashSheet* sheet() const {
    return page->sheets() ? qobject_cast<ConfirmTrashSheet*>(page->sheets()->sheet()) : nullptr;
  }
  static void click(QWidget* widget) { test::clickAt(widget, QPoint(widget->width() / 2, 4)); }

  // Members are destroyed in reverse order, so this owner and the table outlive the cleaner that
  // refers to them, even if TearDown() were not reached.
  QObject preferencesOwner;
  CleanupPreferences preferences;
  std::map<std::string, uint64_t> sizes;
  std::string measureFailure;
  std::string browserFile, jsFile;
  std::unique_ptr<CleanerViewModel> cleaner;
  std::unique_ptr<CachesView> page;
};

TEST_F(CachesViewTest, MeasuresThenListsGroupsLargestFirst) {
  CachesView& view = open();
  ASSERT_EQ(view.state(), CachesView::State::idle);
  EXPECT_EQ(view.centeredState()->titleText()->text(), "Every Sweep measures these.");
  EXPECT_TRUE(view.centeredState()->messageText()->text().startsWith(
      QString::number(cleaner->allTargets().size()) + QString::fromUtf8(" caches the catalog knows \u2014")));

  view.measureButton()->click();
  // Read directly after the click, without waiting: the page must switch to measuring within the
  // same call.
  ASSERT_EQ(view.state(), CachesView::State::measuring);
  EXPECT_EQ(view.measuringView()->title(), "Measuring the catalog");
  EXPECT_EQ(view.measuringView()->messageText(), "Starting scan...");
  ASSERT_TRUE(waitUntil([&] { return cleaner->step() == AppStep::scanned; }));

  ASSERT_EQ(view.state(), CachesView::State::list);
  // 9,999,999 bytes is not worth clearing.
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"browser_caches", "ide_caches", "javascript_tools"}));
  // Three rows make two sections, because ide_caches and javascript_tools both belong to
  // Developer.
  EXPECT_EQ(view.table()->sectionTitles(), (QStringList{"Browsers", "Developer"}));
  EXPECT_FALSE(view.actionBarShown());
  test::snapshotWidget(view, "caches-page-list");
}

TEST_F(CachesViewTest, TicksSumInTheBarAndClearRemovesIt) {
  CachesView& view = open();
  measure();
  click(view.table()->row("ide_caches"));
  EXPECT_TRUE(view.table()->row("ide_caches")->isTicked());
  EXPECT_TRUE(view.actionBarShown());
  // The expected size goes through the same formatter as the page, so this checks the sum and the
  // wording, not how bytes are written.
  EXPECT_EQ(view.actionBar()->tickedText()->text(),
            QString::fromUtf8("1 group ticked \u00b7 ") + QString::fromStdString(formatByteCount(30 * MB)));
  EXPECT_EQ(view.actionBar()->leadText()->text(), "It rebuilds itself. Goes to your Trash first, as always.");

  click(view.table()->row("javascript_tools"));
  EXPECT_EQ(view.actionBar()->tickedText()->text(),
            QString::fromUtf8("2 groups ticked \u00b7 ") + QString::fromStdString(formatByteCount(42 * MB)));
  // Ticking never moves the switch.
  EXPECT_TRUE(view.table()->row("javascript_tools")->sweepSwitch()->isChecked());

  // The header box ticks the rebuilding targets and keeps the other tick.
  view.table()->headerTick()->click();
  // Before the click ide_caches and javascript_tools are ticked. The header box adds
  // browser_caches, the rebuilding target still missing. The second click takes both rebuilding
  // targets away and leaves javascript_tools, which the box does not govern.
  EXPECT_EQ(cleaner->catalogSelection(), (std::set<std::string>{"browser_caches", "ide_caches", "javascript_tools"}));
  EXPECT_TRUE(view.table()->allRebuildingTicked());
  view.table()->headerTick()->click();
  EXPECT_EQ(cleaner->catalogSelection(), (std::set<std::string>{"javascript_tools"}));

  view.actionBar()->clearButton()->click();
  EXPECT_TRUE(cleaner->catalogSelection().empty());
  // The selection is empty at once, but the bar leaves a little later.
  settle();
  EXPECT_FALSE(view.actionBarShown());
}

// The count in the bar is the count the sheet lists: after a new measurement
// a tick on a target that fell below 10 MB is gone.
TEST_F(CachesViewTest, AMeasurementDropsTicksTheSheetWouldNotList) {
  CachesView& view = open();
  measure();
  click(view.table()->row("javascript_tools"));
  click(view.table()->row("ide_caches"));
  // From 12 MB down to 1 MB, below the limit. The service reads the table by pointer, so the
  // coming scan sees the new value.
  sizes["javascript_tools"] = 1 * MB;
  cleaner->startScan();
  // The step was already scanned before startScan(), so this wait relies on the call leaving that
  // step immediately.
  ASSERT_TRUE(waitUntil([&] { return cleaner->step() == AppStep::scanned; }));
  EXPECT_EQ(cleaner->catalogSelection(), (std::set<std::string>{"ide_caches"}));
  EXPECT_TRUE(view.actionBar()->tickedText()->text().startsWith(QString::fromUtf8("1 group ticked \u00b7 ")));
}

TEST_F(CachesViewTest, AFailedMeasurementShowsItsNoticeUntilDismissed) {
  // Has to be set before measure(), since the engine looks at it when the measurement runs.
  measureFailure = "Permission denied";
  CachesView& view = open();
  measure();
  ASSERT_EQ(view.state(), CachesView::State::idle);
  ASSERT_NE(view.dismissibleNotice(), nullptr);
  EXPECT_NE(view.measureButton(), nullptr);
  // Not the bare error: a sentence with what to do.
  QStringList said;
  // The notice is made of several text widgets, so their texts are gathered and the sentence is
  // looked up among them.
  for (const BMText* text : view.dismissibleNotice()->findChildren<BMText*>()) said << text->text();
  EXPECT_TRUE(
      said.contains("Brindlemoor couldn’t finish — I/O error: Permission denied. Check that the folder it names is "
                    "yours and opens in Files, then try again."))
      << said.join(" | ").toStdString();
  test::snapshotWidget(view, "caches-page-failed");
  cleaner->dismissError();
  // The notice is taken off the page after the model has dropped the error, not within the call.
  settle();
  EXPECT_EQ(view.dismissibleNotice(), nullptr);
  EXPECT_NE(view.measureButton(), nullptr);
}

TEST_F(CachesViewTest, NothingWorthClearingShowsTheEmptyState) {
  // One target stays below 10 MB and the others have no entry, thus measure as zero. The
  // measurement succeeds and still leaves nothing to list.
  sizes = {{"browser_caches", 9 * MB}};
  CachesView& view = open();
  measure();
  ASSERT_EQ(view.state(), CachesView::State::empty);
  EXPECT_EQ(view.centeredState()->symbol(), "checkmark");
  EXPECT_EQ(view.centeredState()->titleText()->text(), "None of these are worth clearing.");
  EXPECT_EQ(view.table(), nullptr);
}

// Cancel keeps every tick; confirming moves the ticked targets' files to the
// Trash and shows the result with the volume's free space; Done returns.
TEST_F(CachesViewTest, ConfirmMovesTheTickedTargetsAndShowsTheResult) {
  CachesView& view = open();
  measure();
  click(view.table()->row("javascript_tools"));
  click(view.table()->row("browser_caches"));
  view.actionBar()->moveButton()->click();
  EXPECT_TRUE(cleaner->showConfirmSheet());
  ASSERT_NE(sheet(), nullptr);
  test::snapshotWidget(*view.window(), "caches-page-confirm");

  cleaner->dismissConfirmation();
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(cleaner->step(), AppStep::scanned);
  EXPECT_EQ(cleaner->catalogSelection().size(), 2u);

  view.actionBar()->moveButton()->click();
  ASSERT_NE(sheet(), nullptr);
  cleaner->confirmClean();
  EXPECT_EQ(sheet(), nullptr);
  // The clean may already be over when this line is reached, so the title is checked only while it
  // still runs.
  if (cleaner->step() == AppStep::cleaning) {
    EXPECT_EQ(view.measuringView()->title(), "Moving to your Trash");
  }
  // The free space comes from the storage probe, apart from the clean itself. The step alone would
  // not guarantee that the report has arrived, so both are awaited.
  ASSERT_TRUE(waitUntil([&] { return cleaner->step() == AppStep::done && view.report().has_value(); }));
  ASSERT_EQ(view.state(), CachesView::State::result);
  EXPECT_FALSE(statPath(browserFile).has_value());
  EXPECT_FALSE(statPath(jsFile).has_value());
  EXPECT_TRUE(cleaner->catalogSelection().empty());
  const BMResultInputs& shown = view.resultView()->inputs();
  EXPECT_GT(shown.movedBytes, 0u);
  // Compared with the clean's own result and not with the table: the two files hold 16384 and 4096
  // bytes, far less than the 62 MB the measurement claimed.
  EXPECT_EQ(shown.movedBytes, cleaner->cleanResult()->bytesRemoved);
  EXPECT_EQ(shown.freeNow, 120'000 * MB);
  // Moving files to the Trash frees nothing yet. The second figure therefore adds what emptying it
  // would release to the free space read from the probe.
  EXPECT_EQ(shown.freeAfterEmptyingTrash, 120'000 * MB + cleaner->cleanResult()->freeableBytes);
  ASSERT_EQ(shown.segments.size(), 2u);
  // No handler is set, so the result leaves out the way to put things back.
  EXPECT_FALSE(shown.onPutBack);

  view.resultView()->doneButton()->click();
  EXPECT_EQ(cleaner->step(), AppStep::idle);
  EXPECT_EQ(view.state(), CachesView::State::idle);
}

// The confirmation dims the whole window the page lies in, to its edges,
// also when the page comes into the window with the question already asked.
TEST_F(CachesViewTest, TheConfirmationDimsTheWholeWindow) {
  CachesView& view = open();
  measure();
  click(view.table()->row("browser_caches"));
  // Hiding the page before asking produces the state under test: the model holds an open question,
  // but no sheet exists until the page is shown in a window.
  view.hide();
  view.actionBar()->moveButton()->click();
  EXPECT_TRUE(cleaner->showConfirmSheet());
  EXPECT_EQ(sheet(), nullptr) << "a page off screen waits";

  for (BMScheme scheme : {BMScheme::light, BMScheme::dark}) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // With no right margin the page reaches the window's right edge while the other three sides
    // leave a strip of 24 pixels. The sample taken 4 pixels from the right thus lies in the page,
    // and the three others lie outside it.
    column->setContentsMargins(24, 24, 0, 24);  // as the Sweep page holds it
    column->addWidget(&view);
    view.show();
    renderContext::set(&window, {scheme, true, false, true});
    window.resize(1000, 760);
    const QImage image = test::snapshotWidget(window, QString("caches-confirm-window-%1").arg(int(scheme)));
    ASSERT_NE(sheet(), nullptr);
    // The sheet host must be a child of the window and cover its whole rectangle. As a child of
    // the page it would be clipped to the page and leave the margins bright.
    EXPECT_EQ(view.sheets()->parentWidget(), &window);
    EXPECT_EQ(view.sheets()->geometry(), window.rect());
    // The corners beyond the page are dimmed as much as the page itself.
    const QRgb inPage = image.pixel(window.width() - 4, window.height() / 2);
    // Grey values run from 0 to 255; a difference of up to 6 is allowed between page and margin.
    for (QPoint corner : {QPoint(3, 3), QPoint(3, window.height() - 4), QPoint(window.width() / 2, 3)})
      EXPECT_LE(std::abs(qGray(image.pixel(corner)) - qGray(inPage)), 6) << corner.x() << "," << corner.y();
    // The window lives on the stack and would delete its children, yet the page belongs to the
    // fixture's unique_ptr. It has to be taken out before the window goes, or it would be deleted
    // twice.
    view.setParent(nullptr);
    view.hide();
  }
  cleaner->dismissConfirmation();
}

// Two overlapping reads of the volume: the older one, finishing last, never
// replaces the newer report.
TEST_F(CachesViewTest, AStaleStorageReadIsDropped) {
  // The gate and the counter are shared with the probe, which copies both pointers. The first read
  // stops at the gate and later reports 1 MB; the second passes straight through with 2 MB.
  auto gate = std::make_shared<test::Gate>();
  auto calls = std::make_shared<std::atomic<int>>(0);
  CachesView& view = open([gate, calls] {
    StorageReport report;
    report.totalCapacity = 1000 * MB;
    if (calls->fetch_add(1) == 0) {
      gate->wait();
      report.available = 1 * MB;
    } else {
      report.available = 2 * MB;
    }
    return std::optional<StorageReport>(report);
  });
  for (int round = 0; round < 2; ++round) {
    measure();
    click(view.table()->row("ide_caches"));
    // Sets the question on the model directly, since this test is about the storage read and not
    // about the sheet.
    cleaner->setShowConfirmSheet(true);
    cleaner->confirmClean();
    ASSERT_TRUE(waitUntil([&] { return cleaner->step() == AppStep::done; }));
    // Only the first round is reset. The second must stay on its result, where the free space is
    // checked at the end.
    if (round == 0) cleaner->reset();
  }
  // The first read is still held at the gate, so the report that arrives here can only be the
  // second one. Opening the gate afterwards makes the older read finish last.
  ASSERT_TRUE(waitUntil([&] { return view.report().has_value(); }));
  gate->open();
  ASSERT_TRUE(waitUntil([&] { return *calls == 2 && workersIdle(); }));
  // Idle workers mean the old read has ended; its answer may still be on the way to the page, so
  // it gets time to arrive before the check.
  settle();
  EXPECT_EQ(view.report()->available, 2 * MB);
  EXPECT_EQ(view.resultView()->inputs().freeNow, 2 * MB);
}

// The switch writes the stored list afresh (sorted, without duplicates),
// keeps what others stored meanwhile, never touches the tick, and the
// Sweep's tiles take the list when the results come back.
TEST_F(CachesViewTest, InSweepSwitchLeavesATargetOutOfEverySweep) {
  auto sweepModel = makeModel();
  SweepPageInputs inputs;
  inputs.sweep = sweepModel.get();
  inputs.cleaner = cleaner.get();
  // The Sweep page builds its caches page through this function, so the fixture's own page stays
  // unused. The probe finds no volume, which does not matter to the switches.
  inputs.makeCachesView = [this] {
    return new CachesView(
        *cleaner, prefs, [] { return std::nullopt; }, trash->homeTrash());
  };
  CleanupView sweepPage(inputs);
  sweepPage.resize(1000, 760);
  sweepPage.show();
  sweep(*sweepModel);
  settle();
  // Without bytes in the developer tile, leaving a target out of it later would prove little.
  ASSERT_GT(sweepModel->tileForKind(SweepTile::Kind::developer)->bytes, 0u);

  sweepPage.setShowsCatalog(true);
  settle();
  auto* caches = sweepPage.findChild<CachesView*>();
  ASSERT_NE(caches, nullptr);
  caches->measureButton()->click();
  ASSERT_TRUE(waitUntil([&] { return cleaner->step() == AppStep::scanned; }));

  // Written straight to the store, as another part of the program might do while the page is open.
  // The list holds an id that no row has and an empty entry.
  prefs.setString(kSkippedTargetsKey, "zzz,,browser_caches");
  settle();
  CatalogRow* ide = caches->table()->row("ide_caches");
  ASSERT_NE(ide->sweepSwitch(), nullptr);
  EXPECT_TRUE(ide->isInSweep());
  EXPECT_FALSE(caches->table()->row("browser_caches")->isInSweep());
  EXPECT_EQ(ide->sweepSwitch()->toolTip().contains("Every Sweep includes it."), true);
  ide->sweepSwitch()->click();
  // Switching ide_caches off rewrites the list: the empty entry disappears, the ids are sorted,
  // and the unknown zzz stays.
  EXPECT_EQ(prefs.stringValue(kSkippedTargetsKey), "browser_caches,ide_caches,zzz");
  ide->setInSweep(false);  // already stored: written once more, not twice
  EXPECT_EQ(prefs.stringValue(kSkippedTargetsKey), "browser_caches,ide_caches,zzz");
  settle();
  EXPECT_FALSE(ide->isInSweep());
  EXPECT_FALSE(ide->isTicked());
  EXPECT_TRUE(cleaner->catalogSelection().empty());

  sweepPage.setShowsCatalog(false);
  settle();
  // The tile takes the new list once the Sweep results are shown again, hence the switch back and
  // the wait before looking.
  EXPECT_TRUE(sweepModel->tileForKind(SweepTile::Kind::developer)->leftOut.contains("ide_caches"));

  sweepPage.setShowsCatalog(true);
  settle();
  caches->table()->row("ide_caches")->sweepSwitch()->click();
  caches->table()->row("browser_caches")->sweepSwitch()->click();
  // Switching both targets on again removes just their ids; zzz belongs to no row here and remains
  // stored.
  EXPECT_EQ(prefs.stringValue(kSkippedTargetsKey), "zzz");
  sweepPage.setShowsCatalog(false);
  settle();
}

TEST_F(CachesViewTest, AnIrreplaceableTargetHasNoSwitchButTicks) {
  Target kept;
  kept.id = "keepsakes";
  kept.title = "Keepsakes";
  kept.riskTier = RiskTier::irreplaceable;
  kept.estimatedBytes = 20 * MB;
  // A row by itself, without a table around it. A click changes the model's selection, and the
  // test calls refreshTick() to bring the row's box in line with it.
  CatalogRow row(kept, *cleaner, prefs, {});
  row.resize(800, 46);
  EXPECT_EQ(row.sweepSwitch(), nullptr);
  click(&row);
  EXPECT_EQ(cleaner->catalogSelection(), (std::set<std::string>{"keepsakes"}));
  row.refreshTick();
  EXPECT_TRUE(row.isTicked());
  click(&row);
  row.refreshTick();
  EXPECT_FALSE(row.isTicked());
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

TEST(MeasuringView, FillsItsShareOfTheTrackAndEasesUnlessMotionIsReduced) {
  BMMeasuringView view("Measuring the catalog", "", 0);
  // The track is 340 wide, so half the progress fills 170. Progress 3 stops at the full width; -1
  // and NaN leave it empty.
  struct Case {
    double progress, width;
  } cases[] = {{0, 0}, {0.5, 170}, {1, 340}, {3, 340}, {-1, 0}, {std::nan(""), 0}};
  for (const Case& c : cases) {
    view.setInputs("Measuring the catalog", "", c.progress);
    EXPECT_EQ(view.fillWidth(BMMeasuringView::trackWidth), c.width) << c.progress;
  }
  EXPECT_EQ(view.messageText(), "Reading sizes only. Nothing is moved.");

  double now = 1000;
  // The shared clock reads a local variable, so the easing moves only when the test moves the
  // time.
  BMFrameClock::shared().setTimeSource([&] { return now; });
  view.resize(600, 300);
  view.show();
  view.setInputs("Measuring the catalog", "x", 0.2);
  // Enough time for the first fill to come to rest at 0.2 * 340 = 68. The new value starts from
  // there and reaches 0.8 * 340 = 272 after 0.3.
  now += 1;
  view.setInputs("Measuring the catalog", "x", 0.8);
  EXPECT_DOUBLE_EQ(view.drawnFillWidth(), 68);
  now += 0.3;
  EXPECT_DOUBLE_EQ(view.drawnFillWidth(), 272);

  BMEnvironmentOverride still;
  still.reduceMotion = true;
  renderContext::set(&view, still);
  view.setInputs("Measuring the catalog", "x", 0.2);
  // Time has not moved since the last check. With reduced motion the fill stands at its new width
  // at once.
  EXPECT_DOUBLE_EQ(view.drawnFillWidth(), 68);
  // The clock outlives this test, while the time source refers to a local variable. Left in place,
  // it would read a dead variable in the next test that draws.
  BMFrameClock::shared().setTimeSource(nullptr);
}

}  // namespace
}  // namespace bm
