#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <set>

#include "../assistant/FakeAssistants.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/ByteFormat.h"
#include "base/CleanerError.h"
#include "disk/StorageReport.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMButton.h"
#include "kit/BMHeroLoop.h"
#include "kit/BMSheetHost.h"
#include "kit/BMText.h"
#include "model/FixtureHome.h"
#include "model/ScanModel.h"
#include "screens/home/ActivityRows.h"
#include "screens/sweep/BMReclaimMoment.h"
#include "screens/sweep/CleanupView.h"
#include "screens/sweep/SweepDecisionSection.h"
#include "screens/sweep/SweepReclaimBar.h"
#include "screens/today/TodayFacts.h"
#include "support/FixturePaths.h"
#include "support/WidgetSnapshot.h"
#include "sweep/qt/SweepModelFixture.h"
#include "sweep/qt/SweepTileWords.h"
#include "vault/JournalLabels.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {
namespace {

using test::waitUntil;

// A real Sweep and a real scan model over one fixture home and its Trash,
// and a review model whose ticked suggestions are files of that home.
class ReclaimTest : public test::SweepModelFixture {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    cacheFile("ide_caches", ".cache/zed/db/state.bin", 65536);
    cacheFile("javascript_tools", ".npm/_cacache/index", 16384);
    cacheFile("browser_caches", ".cache/google-chrome/Default/Cache/blob", 32768);
    tree.sizedFile("home/.local/share/Trash/files/old.bin", 4096);
    sweepModel = makeModel();

    std::vector<std::string> roots;
    for (const std::string& root : systemFolders())
      if (!pathIsWithin(home, root)) roots.push_back(root);
    auto policy = [roots, home = home] { return VaultPolicy(test::pathsOf(home), roots, VCSIgnoreCheck::live()); };
    FreedesktopTrash* fixtureTrash = trash.get();
    auto vault = std::make_shared<VaultService>(
        [policy](const std::vector<std::string>& paths, const std::vector<std::string>& r, const VaultMeterRef& meter) {
          return policy().makePlan(paths, r, meter);
        },
        [policy](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
          policy().revalidate(item, nonce, meter);
        },
        fixtureTrash);
    ScanModel::Environment env =
        ScanModel::Environment::live(test::pathsOf(home), AppServices{journal, center, prefs, workers, *fixtureTrash});
    StorageReport report;
    report.totalCapacity = 100'000'000'000;
    report.available = 40'000'000'000;
    env.probeStorage = [report](bool) { return std::optional<StorageReport>(report); };
    env.preferences = &prefs;
    env.workCenter = &center;
    env.outsideHomeBytes = [] { return uint64_t{0}; };
    env.homeFolder = home;
    scan = std::make_unique<ScanModel>(
        vault, journal, [report](bool) { return std::optional<StorageReport>(report); }, env);

    IntelligenceCenter::Environment assistantEnv;
    assistantEnv.context = fakes.context();
    assistantEnv.submit = workers.runner();
    assistantEnv.preferences = &prefs;
    assistant = std::make_unique<IntelligenceCenter>(assistantEnv);
    AIReviewModel::Environment reviewEnv;
    reviewEnv.center = assistant.get();
    reviewEnv.defaults = &prefs;
    reviewEnv.paths = test::pathsOf(home);
    reviewEnv.catalogue = [](DistributionMode) { return std::vector<Target>{}; };
    reviewEnv.submit = workers.runner();
    reviewEnv.measure = [](const std::string& path, auto, std::stop_token) -> InventoryNode {
      throw CleanerError::ioError("not measured here: " + path);
    };
    review = std::make_unique<AIReviewModel>(reviewEnv);
  }
  void TearDown() override {
    moment.reset();
    page.reset();
    waitUntil([&] {
      return !scan->isPuttingBack() && scan->stage() != ScanStage::working && scan->stage() != ScanStage::planning;
    });
    review.reset();
    scan.reset();
    assistant.reset();
    sweepModel.reset();
    SweepModelFixture::TearDown();
  }

  void settle() {
    ASSERT_TRUE(waitUntil([n = 0]() mutable { return ++n > 5; }));
  }

  CleanupView& openPage() {
    SweepPageInputs inputs;
    inputs.sweep = sweepModel.get();
    inputs.scan = scan.get();
    inputs.review = review.get();
    inputs.assistant = assistant.get();
    inputs.onSweep = [this] { sweepModel->start(); };
    inputs.onReclaim = [this] {
      ++reclaims;
      sweepModel->reclaim(journal);
    };
    page = std::make_unique<CleanupView>(inputs);
    page->resize(1000, 760);
    page->show();
    return *page;
  }

  BMReclaimMoment& openMoment(bool done) {
    ReclaimMomentInputs inputs;
    inputs.sweep = sweepModel.get();
    inputs.scan = scan.get();
    inputs.journal = &journal;
    inputs.review = review.get();
    inputs.assistant = assistant.get();
    inputs.done = done;
    inputs.sounds = [this] { return soundsOn; };
    inputs.playSound = [this] { ++sounds; };
    moment = std::make_unique<BMReclaimMoment>(inputs);
    moment->resize(1100, 720);
    moment->show();
    return *moment;
  }

  // A suggestion of the assistant's for a file of the fixture home, ticked.
  std::string tickSuggestion(const std::string& relative, size_t bytes) {
    const std::string path = tree.sizedFile("home/" + relative, bytes);
    VerifiedSuggestion suggestion;
    suggestion.root = home + "/Projects";
    suggestion.entryID = "e1";
    suggestion.relativePath = relative;
    suggestion.title = "Old build";
    suggestion.reason = "Build products from 2022.";
    suggestion.paths = {path};
    suggestion.bytes = bytes;
    AIFolderResult result;
    result.root = suggestion.root;
    result.suggestions = {suggestion};
    review->showForPreview(result.root, AIReviewState::done(result));
    review->toggleSuggestion(suggestion);
    return path;
  }

  // The suggestion planned and moved by the scan model as part of a Reclaim.
  void moveSuggestionWithSweep(const std::string& path) {
    review->setMovedWithSweep(true);
    scan->planReclaim({path}, "Suggested by your assistant", BMSection::cleanup);
    ASSERT_TRUE(waitUntil([&] { return scan->stage() == ScanStage::confirming; }));
    scan->confirmReclaim("Suggested by your assistant");
    ASSERT_TRUE(waitUntil([&] { return scan->stage() == ScanStage::result; }));
  }

  // Exactly these tiles ticked (a Sweep ticks what it found by itself).
  void select(const std::set<Kind>& kinds) {
    for (const SweepTile& tile : sweepModel->tiles())
      if (sweepModel->selection().contains(tile.kind) != kinds.contains(tile.kind)) sweepModel->toggleKind(tile.kind);
    ASSERT_EQ(sweepModel->selection(), kinds);
  }

  test::FakeAssistants fakes;
  std::unique_ptr<SweepModel> sweepModel;
  std::unique_ptr<ScanModel> scan;
  std::unique_ptr<IntelligenceCenter> assistant;
  std::unique_ptr<AIReviewModel> review;
  std::unique_ptr<CleanupView> page;
  std::unique_ptr<BMReclaimMoment> moment;
  int reclaims = 0;
  int sounds = 0;
  bool soundsOn = true;
};

TEST_F(ReclaimTest, TheBarSumsTheTickedTilesAndReclaimsThroughTheWindow) {
  CleanupView& view = openPage();
  sweep(*sweepModel);
  select({});
  settle();
  SweepReclaimBar* bar = view.reclaimBar();
  ASSERT_TRUE(view.showsReclaimBar());
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->firstLine().toStdString(), formatByteCount(0) + " selected in 0 groups");
  EXPECT_FALSE(bar->reclaimButton()->isEnabled());

  select({Kind::developer});
  settle();
  const uint64_t bytes = sweepModel->selectedBytes();
  ASSERT_GT(bytes, 0u);
  ASSERT_TRUE(waitUntil([&] { return sweepModel->itemsToMove().has_value(); }));
  settle();
  const int64_t items = *sweepModel->itemsToMove();
  EXPECT_EQ(bar->firstLine().toStdString(), formatByteCount(bytes) + " selected in 1 group \u00b7 " +
                                                std::to_string(items) + (items == 1 ? " item" : " items"));
  EXPECT_EQ(bar->reclaimButton()->text().toStdString(), "Reclaim " + formatByteCount(bytes));
  EXPECT_EQ(bar->footnote(), "Everything goes to the Trash first. Put it back from Activity at any time.");
  ASSERT_TRUE(bar->reclaimButton()->isEnabled());
  bar->reclaimButton()->click();
  EXPECT_EQ(reclaims, 1);
  EXPECT_FALSE(view.showsSuggestedMoveSheet());
  ASSERT_TRUE(waitUntil([&] { return sweepModel->stage() == SweepStage::done; }));
  sweepModel->returnToResults();
  settle();
  // After a reclaim with nothing ticked there is no bar.
  EXPECT_FALSE(view.showsReclaimBar());
  EXPECT_FALSE(bar->isVisible());
}

// The results header tells what the assistant's review suggests beyond
// the tiles, from the shared review model.
TEST_F(ReclaimTest, TheHeaderTellsWhatTheReviewSuggestsInItsFolder) {
  CleanupView& view = openPage();
  sweep(*sweepModel);
  settle();
  EXPECT_FALSE(view.headerDetail().contains(" suggests "));
  tickSuggestion("Projects/build/old.o", 8192);
  settle();
  ASSERT_EQ(review->movableBytes(), 8192u);
  EXPECT_TRUE(
      view.headerDetail().contains(QString::fromStdString(" suggests " + formatByteCount(8192) + " more in Projects")))
      << view.headerDetail().toStdString();
}

// Ticked suggestions go through the vault's plan and one confirmation with
// the ticked tiles first; closing it otherwise than by its buttons stops the
// plan and clears the move state.
TEST_F(ReclaimTest, SuggestionsAreConfirmedWithTheTilesAndDismissingStopsThePlan) {
  CleanupView& view = openPage();
  sweep(*sweepModel);
  const std::string path = tickSuggestion("Projects/atlas/build/out.bin", 40960);
  select({Kind::developer});
  settle();
  EXPECT_EQ(view.reclaimBar()->firstLine().toStdString(),
            formatByteCount(sweepModel->selectedBytes() + review->selectedBytes()) +
                " selected \u00b7 1 group, 1 suggestion");
  EXPECT_EQ(view.reclaimBar()->footnote(),
            "Everything goes to the Trash first, and each suggested path is checked again as it moves.");

  view.reclaim();
  EXPECT_TRUE(review->moveInProgress());
  EXPECT_FALSE(review->movedWithSweep());
  ASSERT_TRUE(waitUntil([&] { return view.showsSuggestedMoveSheet(); }));
  EXPECT_FALSE(view.reclaimBar()->isVisible());
  auto* host = view.findChild<BMSheetHost*>();
  ASSERT_TRUE(host && host->isPresenting());
  const CleanupView::SuggestedMoveSheet sheet = view.suggestedMoveSheet();
  ASSERT_EQ(sheet.items.size(), 2u);
  EXPECT_EQ(sheet.items[0].name, SweepTileWords::title(*sweepModel->tileForKind(Kind::developer)));
  EXPECT_EQ(sheet.items[0].bytes, sweepModel->tileForKind(Kind::developer)->bytes);
  EXPECT_EQ(sheet.items[1].name.toStdString(), "Old build \u00b7 ~/Projects/atlas/build/out.bin");
  EXPECT_TRUE(sheet.lead.contains("the rest was suggested by your assistant"));
  EXPECT_FALSE(sheet.deniedNote.has_value());

  // Escape closes the sheet without its buttons.
  host->sheet()->setFocus();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(host, &escape);
  settle();
  EXPECT_FALSE(view.showsSuggestedMoveSheet());
  EXPECT_EQ(scan->stage(), ScanStage::browsing);
  EXPECT_FALSE(review->moveInProgress());
  EXPECT_TRUE(test::pathExists(path));
  EXPECT_EQ(reclaims, 0);

  // Confirmed: the suggestions move as a findings entry and the tiles go in
  // the same Reclaim.
  view.reclaim();
  ASSERT_TRUE(waitUntil([&] { return view.showsSuggestedMoveSheet(); }));
  view.confirmSuggestedMove();
  EXPECT_TRUE(review->movedWithSweep());
  EXPECT_EQ(reclaims, 1);
  ASSERT_TRUE(waitUntil([&] { return scan->stage() == ScanStage::result; }));
  EXPECT_FALSE(test::pathExists(path));
}

TEST_F(ReclaimTest, TheMomentFinishesOnceWithFeedbackAndListsTilesInTheirOrder) {
  sweep(*sweepModel);
  select({Kind::developer, Kind::appCaches});
  sweepModel->reclaim(journal);
  BMReclaimMoment& view = openMoment(sweepModel->stage() == SweepStage::done);
  const bool builtDone = view.done();
  ASSERT_TRUE(waitUntil([&] { return sweepModel->stage() == SweepStage::done; }));
  view.setDone(true);
  settle();
  // A panel built finished plays nothing; one that turns finished plays once.
  EXPECT_EQ(sounds, builtDone ? 0 : 1);
  view.setDone(true);
  settle();
  EXPECT_EQ(sounds, builtDone ? 0 : 1);
  EXPECT_EQ(view.eyebrowText(), QString::fromUtf8("Done \u00b7 in the Trash"));
  EXPECT_EQ(view.amountText().toStdString(), formatByteCount(sweepModel->movedBytes()));
  EXPECT_EQ(view.subtitleText().toStdString(), "moved to the Trash, " + std::to_string(sweepModel->movedCount()) +
                                                   (sweepModel->movedCount() == 1 ? " item" : " items") +
                                                   ". Nothing was deleted.");
  std::vector<QString> titles;
  for (const SweepTile& tile : sweepModel->tiles())
    if (sweepModel->movedByTile().contains(tile.kind)) titles.push_back(SweepTileWords::title(tile));
  ASSERT_EQ(view.lines().size(), titles.size());
  for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(view.lines()[i].first, titles[i]);
  test::snapshotWidget(view, "reclaim-moment-done");
}

// A move from the Space Map left on its result card never holds Reclaim
// back: the Sweep's tiles need nothing of the scan model, and ticked
// suggestions take the scan model from that finished result.
TEST_F(ReclaimTest, AFinishedMoveElsewhereNeverHoldsReclaimBack) {
  const std::string mapped = tree.sizedFile("home/Projects/old/map.bin", 20480);
  scan->planReclaim({mapped}, "Space Map", BMSection::findings);
  ASSERT_TRUE(waitUntil([&] { return scan->stage() == ScanStage::confirming; }));
  scan->confirmReclaim(journalLabel(JournalLabel::spaceMap));
  ASSERT_TRUE(waitUntil([&] { return scan->stage() == ScanStage::result; }));

  CleanupView& view = openPage();
  sweep(*sweepModel);
  select({Kind::developer});
  settle();
  SweepReclaimBar* bar = view.reclaimBar();
  EXPECT_TRUE(bar->reclaimButton()->isEnabled());
  EXPECT_EQ(bar->footnote(), "Everything goes to the Trash first. Put it back from Activity at any time.");

  tickSuggestion("Projects/old/build.bin", 20480);
  settle();
  EXPECT_TRUE(bar->reclaimButton()->isEnabled());
  bar->reclaimButton()->click();
  ASSERT_TRUE(waitUntil([&] { return scan->stage() == ScanStage::confirming; }));
  EXPECT_TRUE(review->moveInProgress());
  view.cancelSuggestedMove();
  EXPECT_EQ(scan->stage(), ScanStage::browsing);
}

// The bar and Today's confirmation count what will land in the Trash, as
// the result, the journal and Put Back count what did: one catalogue entry
// that holds two files moves as two items.
TEST_F(ReclaimTest, TheResultCountsWhatLandedInTheTrash) {
  cacheFile("ide_caches", ".cache/zed/db/wal.bin", 16384);
  CleanupView& view = openPage();
  sweep(*sweepModel);
  select({Kind::developer});
  settle();
  ASSERT_TRUE(waitUntil([&] { return sweepModel->itemsToMove().has_value(); }));
  settle();
  const int64_t toMove = *sweepModel->itemsToMove();
  ASSERT_EQ(toMove, 2);  // both files of the editor caches
  const std::string ticked = std::to_string(toMove) + " items";
  EXPECT_EQ(view.reclaimBar()->firstLine().toStdString(),
            formatByteCount(sweepModel->selectedBytes()) + " selected in 1 group \u00b7 " + ticked);
  TodayFacts today;
  today.tiles = sweepModel->tiles();
  today.selection = sweepModel->selection();
  EXPECT_TRUE(TodayRules::confirmMessage(today).startsWith(QString::fromStdString(ticked + " in ")));

  reclaim(*sweepModel);
  const std::optional<JournalEntry> entry = journal.entry(*sweepModel->journalEntryID());
  ASSERT_TRUE(entry);
  const auto items = static_cast<int64_t>(entry->items.size());
  EXPECT_EQ(items, toMove);  // every path moved, journalled one by one
  EXPECT_EQ(sweepModel->movedCount(), items);
  // The Trash held one file before.
  const auto inTrash = std::distance(std::filesystem::directory_iterator(home + "/.local/share/Trash/files"),
                                     std::filesystem::directory_iterator());
  EXPECT_EQ(inTrash - 1, items);
  BMReclaimMoment& moment = openMoment(true);
  settle();
  const std::string moved = std::to_string(items) + " items";
  EXPECT_EQ(moment.subtitleText().toStdString(), "moved to the Trash, " + moved + ". Nothing was deleted.");
  EXPECT_EQ(moment.stayedText(), "");

  moment.putBackAll();
  ASSERT_TRUE(waitUntil([&] { return moment.message().has_value(); }));
  EXPECT_EQ(moment.message()->toStdString(),
            "Put back " + moved + " (" + formatByteCount(entry->remainingBytes()) + ").");
}

// A Sweep moves one location as several Trash items: the moment, Activity's
// line and the Put Back job count those items alike, before and after a Put
// Back that leaves one of them in the Trash.
TEST_F(ReclaimTest, TheMomentActivityAndPutBackCountTheSameTrashItems) {
  cacheFile("ide_caches", ".cache/zed/db/wal.bin", 16384);
  sweep(*sweepModel);
  select({Kind::developer});
  reclaim(*sweepModel);
  const Uuid id = *sweepModel->journalEntryID();
  auto entry = [&] { return journal.entry(id).value_or(JournalEntry{}); };
  const auto items = static_cast<int64_t>(entry().items.size());
  std::set<std::string> locations;
  for (const TrashedItem& item : entry().items) locations.insert(item.targetID.value_or(item.originalPath));
  ASSERT_GT(items, static_cast<int64_t>(locations.size()));  // else locations and items cannot differ
  const std::string counted = std::to_string(items) + " items";
  auto activityLine = [&] {
    ActivityEntryRow::State row;
    row.dateText = "Today";
    row.entry = entry();
    row.stillInTrash = true;
    return activityEntrySummary(row).toStdString();
  };
  BMReclaimMoment& moment = openMoment(true);
  settle();
  EXPECT_EQ(moment.figures().movedCount, items);
  EXPECT_EQ(moment.subtitleText().toStdString(), "moved to the Trash, " + counted + ". Nothing was deleted.");
  EXPECT_EQ(activityLine(), "Today \u00b7 " + counted + " \u00b7 each one can go back to where it was");

  // One item's place is taken: every other item goes back.
  const std::string blocker = tree.sizedFile("home/.cache/zed/db/state.bin", 4096);
  moment.putBackAll();
  ASSERT_FALSE(center.jobs().empty());
  EXPECT_EQ(center.jobs().back().title.toStdString(), "Putting back " + counted);
  ASSERT_TRUE(waitUntil([&] { return moment.message().has_value(); }));
  settle();
  uint64_t backBytes = 0;
  for (const TrashedItem& item : entry().items)
    if (item.restored) backBytes += item.bytes;
  const int64_t back = items - 1;
  EXPECT_EQ(entry().remainingCount(), 1);
  EXPECT_EQ(moment.message()->toStdString(), "Put back " + std::to_string(back) + (back == 1 ? " item (" : " items (") +
                                                 formatByteCount(backBytes) +
                                                 "). 1 stayed in the Trash: state.bin \u2014 an item with that name "
                                                 "is already there.");
  EXPECT_EQ(moment.figures().movedCount, 1);
  const WorkCenter::Job& job = center.jobs().back();
  EXPECT_EQ(job.title.toStdString(), "Put back " + std::to_string(back) + " of " + counted);
  ASSERT_TRUE(job.outcome);
  EXPECT_EQ(job.outcome->line.toStdString(), "Put back " + std::to_string(back) + (back == 1 ? " item" : " items") +
                                                 " \u00b7 " + formatByteCount(backBytes) +
                                                 "; 1 couldn\u2019t \u2014 see Activity.");
  // Activity counts what is still in the Trash, as the moment does.
  EXPECT_EQ(activityLine(), "Today \u00b7 1 item \u00b7 each one can go back to where it was");

  // Activity's Put Back brings the last one once its place is free.
  ASSERT_TRUE(std::filesystem::remove(blocker));
  std::optional<PutBackSummary> last;
  bm::putBack(
      journal, id, std::nullopt, [&](const PutBackSummary& summary) { last = summary; }, center, *trash,
      test::pathsOf(home), workers);
  ASSERT_TRUE(waitUntil([&] { return last.has_value(); }));
  settle();
  EXPECT_EQ(last->restoredCount, 1);
  EXPECT_EQ(putBackOutcomeLine(*last).toStdString(), "Put back 1 item (" + formatByteCount(last->restoredBytes) + ").");
  EXPECT_EQ(center.jobs().back().title, "Put back 1 item");
  EXPECT_EQ(activityLine(), "Today \u00b7 0 items");
  EXPECT_EQ(moment.figures().movedCount, 0);
}

// Less moved than was ticked: the result says what became of the rest.
TEST_F(ReclaimTest, TheResultSaysWhatBecameOfWhatDidNotMove) {
  cacheFile("ide_caches", ".cache/zed/db/wal.bin", 16384);
  sweep(*sweepModel);
  select({Kind::developer});
  const uint64_t planned = sweepModel->selectedBytes();
  ASSERT_TRUE(std::filesystem::remove(home + "/.cache/zed/db/state.bin"));
  reclaim(*sweepModel);
  EXPECT_EQ(sweepModel->plannedBytes(), planned);
  ASSERT_LT(sweepModel->movedBytes(), planned);
  BMReclaimMoment& moment = openMoment(true);
  settle();
  EXPECT_EQ(moment.amountText().toStdString(), formatByteCount(sweepModel->movedBytes()));
  EXPECT_EQ(moment.stayedText().toStdString(),
            formatByteCount(planned - sweepModel->movedBytes()) + " of the " + formatByteCount(planned) +
                " ticked didn\u2019t move: it had already gone or was smaller when measured again right before the "
                "move.");
}

TEST_F(ReclaimTest, TheMomentStaysInProgressWhileTheAssistantMoveRunsAndSoundsCanBeOff) {
  soundsOn = false;
  sweep(*sweepModel);
  select({Kind::developer});
  sweepModel->reclaim(journal);
  ASSERT_TRUE(waitUntil([&] { return sweepModel->stage() == SweepStage::done; }));
  review->setMovedWithSweep(true);
  const std::string path = tree.sizedFile("home/Projects/old/big.bin", 20480);
  scan->planReclaim({path}, "Suggested by your assistant", BMSection::cleanup);
  BMReclaimMoment& view = openMoment(true);
  EXPECT_EQ(scan->stage(), ScanStage::planning);
  EXPECT_FALSE(view.figures().finished);
  EXPECT_EQ(view.eyebrowText(), QString::fromUtf8("Moving to the Trash\u2026"));
  EXPECT_FALSE(view.doneButton()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return scan->stage() == ScanStage::confirming; }));
  scan->confirmReclaim("Suggested by your assistant");
  ASSERT_TRUE(waitUntil([&] { return scan->stage() == ScanStage::result; }));
  settle();
  EXPECT_TRUE(view.figures().finished);
  EXPECT_TRUE(view.doneButton()->isVisible());
  EXPECT_EQ(sounds, 0);
  // The assistant's move is counted and named.
  EXPECT_EQ(view.amountText().toStdString(), formatByteCount(sweepModel->movedBytes() + scan->reclaimedBytes()));
  ASSERT_FALSE(view.lines().empty());
  EXPECT_EQ(view.lines().back().first, "Suggested by your assistant");

  // Done ends the reclaim in both models.
  view.doneButton()->click();
  EXPECT_EQ(sweepModel->stage(), SweepStage::results);
  EXPECT_EQ(scan->stage(), ScanStage::browsing);
  EXPECT_FALSE(review->movedWithSweep());
}

// Put it all back waits for the Sweep's and the scan model's Put Back and
// tells both counts in one line; while it runs neither it nor Empty Trash
// can start again.
TEST_F(ReclaimTest, PutItAllBackIsOneFlightSummingBothMoves) {
  // The Trash held something before this run: it still does once the run is back.
  tree.sizedFile("home/.local/share/Trash/files/older.bin", 8192);
  sweep(*sweepModel);
  const std::optional<SweepTile> trash = sweepModel->tileForKind(Kind::trash);
  ASSERT_TRUE(trash.has_value());
  select({Kind::developer});
  sweepModel->reclaim(journal);
  ASSERT_TRUE(waitUntil([&] { return sweepModel->stage() == SweepStage::done; }));
  const std::string path = tree.sizedFile("home/Projects/old/big.bin", 20480);
  moveSuggestionWithSweep(path);
  BMReclaimMoment& view = openMoment(true);
  ASSERT_TRUE(view.figures().includesAssistantMove);
  const int64_t sweepCount = sweepModel->movedCount();
  const int64_t scanCount = scan->reclaimedCount();
  const uint64_t bytes = sweepModel->movedBytes() + scan->reclaimedBytes();
  ASSERT_GT(sweepCount, 0);
  ASSERT_EQ(scanCount, 1);

  view.putBackButton()->click();
  EXPECT_TRUE(view.isPuttingBack());
  EXPECT_FALSE(view.putBackButton()->isEnabled());
  EXPECT_FALSE(view.emptyTrashButton()->isEnabled());
  view.putBackAll();  // a second press changes nothing
  view.confirmEmptyTrash();
  EXPECT_FALSE(view.sheetHost()->isPresenting());
  ASSERT_TRUE(waitUntil([&] { return view.message().has_value(); }));
  EXPECT_EQ(view.message()->toStdString(),
            "Put back " + std::to_string(sweepCount + scanCount) + " items (" + formatByteCount(bytes) + ").");
  EXPECT_TRUE(test::pathExists(path));
  EXPECT_TRUE(sweepModel->putBackDone());
  settle();
  // Nothing of this run is in the Trash any more: the moment says so and
  // offers no Put Back; what the Trash still holds is said apart, and Empty
  // Trash stays for it.
  EXPECT_FALSE(view.putBackButton()->isEnabled());
  EXPECT_EQ(view.eyebrowText(), QString::fromUtf8("Done \u00b7 all put back"));
  EXPECT_EQ(view.amountText(), "0 B");
  EXPECT_EQ(view.subtitleText(), "of this Sweep left in the Trash: every item is back where it was.");
  EXPECT_EQ(view.trashLineText().toStdString(), "Your Trash still holds " + formatByteCount(trash->bytes) +
                                                    " from other moves; emptying it frees that space.");
  // The figure after emptying says the same: the Trash's bytes beside what is free now.
  EXPECT_EQ(view.figures().afterEmptyingBytes, view.figures().freeNowBytes + trash->bytes);
  EXPECT_TRUE(view.emptyTrashButton()->isEnabled());
  // Nor does it still tick off what moved, or drop cubes into the Trash.
  for (QWidget* shown : view.findChildren<BMFallView*>()) EXPECT_FALSE(shown->isVisibleTo(&view));
  for (BMText* text : view.findChildren<BMText*>())
    for (const auto& [title, amount] : view.lines())
      EXPECT_FALSE(text->text() == title && text->isVisibleTo(&view)) << title.toStdString();
}

// A Put Back that leaves one item in the Trash (something of its name stands
// where it was): the tiles' lines count only what is still there, and add up
// to the figure above them; the moment's line names what stayed and why.
TEST_F(ReclaimTest, APartialPutBackListsOnlyWhatIsStillInTheTrash) {
  sweep(*sweepModel);
  select({Kind::developer, Kind::appCaches});
  sweepModel->reclaim(journal);
  ASSERT_TRUE(waitUntil([&] { return sweepModel->stage() == SweepStage::done; }));
  const std::string blocker = tree.sizedFile("home/.cache/zed/db/state.bin", 4096);
  BMReclaimMoment& view = openMoment(true);
  view.putBackAll();
  ASSERT_TRUE(waitUntil([&] { return view.message().has_value(); }));
  settle();
  const std::optional<JournalEntry> entry = journal.entry(*sweepModel->journalEntryID());
  ASSERT_TRUE(entry);
  uint64_t left = 0;
  for (const TrashedItem& item : entry->items)
    if (item.inTrash()) left += item.bytes;
  ASSERT_GT(left, 0u);
  ASSERT_EQ(view.lines().size(), 1u);
  EXPECT_EQ(view.lines()[0].first, SweepTileWords::title(*sweepModel->tileForKind(Kind::developer)));
  EXPECT_EQ(view.lines()[0].second.toStdString(), formatByteCount(left));
  EXPECT_EQ(view.amountText().toStdString(), formatByteCount(left));
  // The line says what came back, then what stayed and why, by name.
  EXPECT_TRUE(view.message()->startsWith("Put back ")) << view.message()->toStdString();
  EXPECT_TRUE(view.message()->endsWith(
      QString::fromUtf8(" 1 stayed in the Trash: state.bin \u2014 an item with that name is already there.")))
      << view.message()->toStdString();
}

TEST_F(ReclaimTest, EmptyTrashGoesThroughTheSweepAndNothingComesBackAfterwards) {
  sweep(*sweepModel);
  select({Kind::developer});
  sweepModel->reclaim(journal);
  ASSERT_TRUE(waitUntil([&] { return sweepModel->stage() == SweepStage::done; }));
  BMReclaimMoment& view = openMoment(true);
  view.emptyTrashButton()->click();
  ASSERT_TRUE(view.sheetHost()->isPresenting());
  QAbstractButton* empty = nullptr;
  for (auto* button : view.sheetHost()->sheet()->findChildren<QAbstractButton*>())
    if (button->accessibleName() == "Empty Trash") empty = button;
  ASSERT_NE(empty, nullptr);
  // Emptying cannot be undone: its button is destructive, never the primary look.
  ASSERT_NE(qobject_cast<BMButton*>(empty), nullptr);
  EXPECT_EQ(qobject_cast<BMButton*>(empty)->style(), BMButton::Style::destructive);
  empty->click();
  EXPECT_FALSE(view.emptyTrashButton()->isEnabled());
  EXPECT_FALSE(view.putBackButton()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return view.message().has_value(); }));
  EXPECT_EQ(*view.message(), QString::fromUtf8("The Trash was emptied \u2014 that space is free now."));
  EXPECT_FALSE(sweepModel->tileForKind(Kind::trash).has_value());

  view.putBackAll();
  ASSERT_TRUE(waitUntil([&] { return !view.isPuttingBack(); }));
  EXPECT_EQ(*view.message(), QString::fromUtf8("Nothing could go back \u2014 the Trash may have been emptied."));
}

// A Put Back of another page (Activity, Apps, a review) holds the moment's
// Empty Trash back too, and the line under the buttons says why.
TEST_F(ReclaimTest, APutBackElsewhereHoldsTheMomentsEmptyTrashBack) {
  sweep(*sweepModel);
  select({Kind::developer});
  sweepModel->reclaim(journal);
  ASSERT_TRUE(waitUntil([&] { return sweepModel->stage() == SweepStage::done; }));
  BMReclaimMoment& view = openMoment(true);
  const QString words = "Put Back is still running; empty the Trash when it has finished.";
  auto says = [&] {
    for (const BMText* text : view.findChildren<BMText*>())
      if (text->text() == words && text->isVisibleTo(&view)) return true;
    return false;
  };
  ASSERT_TRUE(view.emptyTrashButton()->isEnabled());
  EXPECT_FALSE(says());

  std::function<void()> finish;
  PutBackQueue::of(center).run(Uuid::random(), [&](std::function<void()> finished) { finish = finished; });
  ASSERT_TRUE(waitUntil([&] { return !view.emptyTrashButton()->isEnabled() && says(); }));
  view.confirmEmptyTrash();
  EXPECT_FALSE(view.sheetHost()->isPresenting());
  finish();
  ASSERT_TRUE(waitUntil([&] { return view.emptyTrashButton()->isEnabled() && !says(); }));
}

TEST_F(ReclaimTest, TheDecisionSectionSaysTheHomeIsTidyWhenTheSweepFoundNothing) {
  // Nothing to find: no catalogue files, no Trash, no installers.
  {
    std::lock_guard lock(work->mutex);
    work->files.clear();
  }
  std::filesystem::remove(home + "/.local/share/Trash/files/old.bin");
  CleanupView& view = openPage();
  sweep(*sweepModel);
  settle();
  ASSERT_TRUE(sweepModel->tiles().empty());
  SweepDecisionSection* section = view.decisionSection();
  ASSERT_EQ(section->noticePiece(), sweepReclaim::NoticePiece::tidy);
  EXPECT_EQ(section->noticeText(),
            QString::fromUtf8("Nothing here comes back on its own right now \u2014 this computer is already tidy."));
  EXPECT_EQ(section->assistantPiece(), sweepReclaim::AssistantPiece::none);
  EXPECT_FALSE(view.showsReclaimBar());
}

}  // namespace
}  // namespace bm
