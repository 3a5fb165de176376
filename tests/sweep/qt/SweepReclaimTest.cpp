#include <QLocale>
#include <atomic>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "base/ByteFormat.h"
#include "base/CleanerError.h"
#include "sweep/SweepTestSupport.h"
#include "sweep/qt/SweepModelFixture.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

using test::lineOf;
using test::waitUntil;

class SweepReclaimTest : public test::SweepModelFixture {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    editorCache = cacheFile("ide_caches", ".config/Code/Cache/blob.bin", 40960);
    browserCache = cacheFile("browser_caches", ".cache/google-chrome/Default/Cache/data.bin", 20480);
    model_ = cacheFile("local_llm_models", ".ollama/models/weights.bin", 81920);
    installer = tree.sizedFile("home/Downloads/Tool.dmg", 16384);
    installers->planned = test::installerPlan({"Tool.dmg"}, 16384);
    installers->planned.items[0].path = installer;
  }

  uint64_t sizeOf(const std::string& path) { return statPath(path)->allocatedBytes(); }

  const WorkCenter::Job& lastJob() { return center.jobs().back(); }

  std::string editorCache, browserCache, model_, installer;
};

TEST_F(SweepReclaimTest, TheTicksDecideWhatMovesUnderOneJournalEntry) {
  auto model = makeModel();
  sweep(*model);
  ASSERT_EQ(model->selection(), (KindSet{Kind::developer, Kind::appCaches, Kind::installers}));
  model->toggleKind(Kind::appCaches);  // the user keeps the browser's cache
  model->toggleKind(Kind::redownloads);
  EXPECT_EQ(model->selection(), (KindSet{Kind::developer, Kind::installers, Kind::redownloads}));
  const uint64_t editorBytes = sizeOf(editorCache), modelBytes = sizeOf(model_), installerBytes = sizeOf(installer);
  const auto recordBefore = model->lastRecord();

  std::vector<QString> details;
  QObject::connect(&center, &WorkCenter::jobsChanged, [&] {
    if (!center.jobs().empty() && (details.empty() || details.back() != center.jobs().back().detail))
      details.push_back(center.jobs().back().detail);
  });
  model->reclaim(journal);
  EXPECT_EQ(model->stage(), SweepStage::reclaiming);
  EXPECT_EQ(model->generation(), 2);
  EXPECT_EQ(model->reclaimingKinds(), (KindSet{Kind::developer, Kind::installers, Kind::redownloads}));
  ASSERT_TRUE(model->journalEntryID());
  const WorkCenter::Job job = lastJob();
  EXPECT_EQ(job.title, "Moving 3 groups to the Trash");
  EXPECT_EQ(job.context, QStringLiteral("Sweep"));
  EXPECT_EQ(job.origin, BMSection::cleanup);
  EXPECT_FALSE(job.canStop);
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::done; }));

  EXPECT_FALSE(test::pathExists(editorCache));
  EXPECT_FALSE(test::pathExists(model_));
  EXPECT_FALSE(test::pathExists(installer));
  EXPECT_TRUE(test::pathExists(browserCache));
  EXPECT_EQ(model->movedCount(), 3);
  EXPECT_EQ(model->movedBytes(), editorBytes + modelBytes + installerBytes);
  EXPECT_EQ(model->reclaimedBytes(), model->movedBytes());
  EXPECT_TRUE(model->reclaimedAt());
  EXPECT_EQ(model->movedByTile(),
            (SweepModel::KindBytes{
                {Kind::developer, editorBytes}, {Kind::installers, installerBytes}, {Kind::redownloads, modelBytes}}));
  EXPECT_TRUE(model->reclaimErrors().empty());
  // Each tile's line names it, its place and what moved before it.
  EXPECT_NE(std::find(details.begin(), details.end(),
                      QString::fromStdString("Installers already used \u00B7 2 of 3 \u00B7 " +
                                             formatByteCount(editorBytes) + " moved")),
            details.end());

  // One entry of kind sweep holds every moved item, filed by tile.
  const auto entry = journal.entry(*model->journalEntryID());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->kind, JournalEntry::Kind::sweep);
  EXPECT_EQ(entry->title, "sweep");
  std::map<std::string, std::string> groups;
  for (const TrashedItem& item : entry->items) groups[item.originalPath] = item.group;
  EXPECT_EQ(groups, (std::map<std::string, std::string>{
                        {editorCache, "developer"}, {installer, "installers"}, {model_, "models"}}));
  // What remains of the moved targets was measured again.
  ASSERT_TRUE(entry->targetRemainingBytes);
  EXPECT_EQ(entry->targetRemainingBytes->at("ide_caches"), 0u);

  EXPECT_EQ(lastJob().outcome,
            WorkCenter::Job::Outcome::done(QString::fromStdString(formatByteCount(model->movedBytes()) +
                                                                  " in 3 items went to the Trash. Put it back from "
                                                                  "Activity.")));
  EXPECT_TRUE(runningJobs().empty());

  // The record lost what moved; tiles that reached 0 left it.
  ASSERT_TRUE(recordBefore && model->lastRecord());
  std::vector<std::string> kinds;
  for (const auto& tile : model->lastRecord()->tiles) kinds.push_back(tile.kind);
  EXPECT_EQ(kinds, std::vector<std::string>{"appCaches"});
  EXPECT_EQ(decodeSweepRecord(*prefs.dataValue(SweepModel::lastRecordKey)), model->lastRecord());

  // Done: the reclaimed tiles go, nothing stays ticked.
  model->returnToResults();
  EXPECT_EQ(model->stage(), SweepStage::results);
  EXPECT_TRUE(model->selection().empty());
  EXPECT_TRUE(model->reclaimingKinds().empty());
  std::vector<Kind> left;
  for (const SweepTile& tile : model->tiles()) left.push_back(tile.kind);
  EXPECT_EQ(left, std::vector<Kind>{Kind::appCaches});
}

TEST_F(SweepReclaimTest, ARefusedReclaimOpensNoJobAndNoEntry) {
  auto model = makeModel();
  model->reclaim(journal);  // idle
  model->toggleKind(Kind::developer);
  EXPECT_TRUE(model->selection().empty());
  sweep(*model);
  for (Kind kind : {Kind::developer, Kind::appCaches, Kind::installers}) model->toggleKind(kind);
  ASSERT_TRUE(model->selection().empty());
  model->reclaim(journal);
  EXPECT_EQ(model->stage(), SweepStage::results);
  EXPECT_TRUE(journal.entries().empty());
  EXPECT_TRUE(center.jobs().empty());
  EXPECT_EQ(model->journalEntryID(), std::nullopt);
}

// One catalogue entry can land in the Trash as many items (a browser's
// profiles, a cache split entry by entry): what the bar counts before the
// move is what the result counts after it, and what the journal holds.
TEST_F(SweepReclaimTest, TheCountBeforeAReclaimIsTheCountItMoves) {
  cacheFile("browser_caches", ".cache/chromium/Default/Cache/data.bin", 8192);
  cacheFile("browser_caches", ".mozilla/firefox/a.default/cache2/entries.bin", 8192);
  auto model = makeModel();
  std::vector<std::optional<int64_t>> toMove;
  QObject::connect(model.get(), &SweepModel::tilesChanged, [&] { toMove.push_back(model->itemsToMove()); });
  QObject::connect(model.get(), &SweepModel::selectionChanged, [&] { toMove.push_back(model->itemsToMove()); });
  sweep(*model);
  model->toggleKind(Kind::installers);
  ASSERT_EQ(model->selection(), (KindSet{Kind::developer, Kind::appCaches}));
  ASSERT_FALSE(toMove.empty());
  EXPECT_EQ(toMove.back(), 1 + 3);  // the editor's cache, the three browser caches

  int64_t moved = -1;
  QObject::connect(model.get(), &SweepModel::movedCountChanged, [&] { moved = model->movedCount(); });
  reclaim(*model);
  EXPECT_EQ(moved, toMove.back());
  EXPECT_EQ(static_cast<int64_t>(journal.entry(*model->journalEntryID())->items.size()), toMove.back());
}

// A tile lands with its measurement; what a reclaim of it would move is
// planned after. Until every ticked tile has that count, none is told.
TEST_F(SweepReclaimTest, TheTilesLandBeforeTheirItemsAreCounted) {
  cacheFile("browser_caches", ".mozilla/firefox/a.default/cache2/entries.bin", 8192);
  work->planGate = std::make_shared<test::Gate>();
  auto model = makeModel();
  // What the bar would say for the ticks a sweep starts with, each time the
  // tiles change while the results show.
  const KindSet ticked{Kind::developer, Kind::appCaches, Kind::installers};
  std::vector<std::optional<int64_t>> told;
  QObject::connect(model.get(), &SweepModel::tilesChanged, [&] {
    if (model->stage() == SweepStage::results && model->selection() == ticked) told.push_back(model->itemsToMove());
  });
  model->start();
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::results && model->stillMeasuringKinds().empty(); }));
  ASSERT_EQ(model->selection(), ticked);
  ASSERT_TRUE(model->tileForKind(Kind::developer));
  EXPECT_TRUE(model->tileForKind(Kind::developer)->awaitsItemCount());
  EXPECT_EQ(model->itemsToMove(), std::nullopt);
  model->toggleKind(Kind::developer);
  model->toggleKind(Kind::appCaches);
  EXPECT_EQ(model->itemsToMove(), 1);  // an installer is counted as it is planned
  model->toggleKind(Kind::developer);
  model->toggleKind(Kind::appCaches);

  work->planGate->open();
  ASSERT_TRUE(waitUntil([&] { return model->itemsToMove().has_value(); }));
  const std::optional<int64_t> toMove = model->itemsToMove();
  EXPECT_EQ(toMove, 1 + 2 + 1);  // the editor's cache, the two browser caches, the installer
  // Never a partial count: none until both catalogue tiles have theirs.
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), toMove);
  for (const std::optional<int64_t>& count : told) EXPECT_TRUE(!count || count == toMove);
  reclaim(*model);
  EXPECT_EQ(model->movedCount(), toMove);
}

// A count still being planned when its tile moves is dropped (it would count
// a half-moved tile); once the tile is back and the results show again, it
// is planned anew.
TEST_F(SweepReclaimTest, ATileBackFromTheTrashIsCountedAgain) {
  work->planGate = std::make_shared<test::Gate>();
  auto model = makeModel();
  model->start();
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::results && model->stillMeasuringKinds().empty(); }));
  model->toggleKind(Kind::appCaches);
  model->toggleKind(Kind::installers);
  ASSERT_EQ(model->selection(), KindSet{Kind::developer});
  ASSERT_EQ(model->itemsToMove(), std::nullopt);
  model->reclaim(journal);
  work->planGate->open();
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::done; }));
  EXPECT_EQ(model->movedCount(), 1);
  EXPECT_EQ(putBack(*model).restoredCount, 1);
  model->returnToResults();
  ASSERT_EQ(model->selection(), KindSet{Kind::developer});
  ASSERT_TRUE(waitUntil([&] { return model->itemsToMove().has_value(); }));
  EXPECT_EQ(model->itemsToMove(), 1);  // the editor's cache, back in place
}

TEST_F(SweepReclaimTest, ATargetLeftOutWhileItMovesKeepsItsBatchInPlace) {
  auto model = makeModel();
  sweep(*model);
  for (Kind kind : {Kind::appCaches, Kind::installers}) model->toggleKind(kind);
  // Another screen leaves the editor caches out while the move is planned.
  work->whilePlanning = [this] { SweepModel::saveSkippedTargets({"ide_caches"}, prefs); };
  reclaim(*model);
  EXPECT_TRUE(test::pathExists(editorCache));
  EXPECT_EQ(model->movedCount(), 0);
  EXPECT_EQ(
      model->reclaimErrors(),
      std::vector<std::string>{"I/O error: Sweep exclusions changed; nothing in this batch was moved. Sweep again."});
  EXPECT_EQ(lastJob().outcome, WorkCenter::Job::Outcome::failed(QStringLiteral(
                                   "Nothing moved. I/O error: Sweep exclusions changed; nothing in "
                                   "this batch was moved. Sweep again. Your disk is exactly as it was.")));
  EXPECT_TRUE(journal.entry(*model->journalEntryID()));  // the entry stays, empty
}

// A tile whose move throws says what was thrown, worded as it always was.
TEST_F(SweepReclaimTest, AFailedMoveReadsAsTheErrorItThrew) {
  const struct {
    std::function<void()> fail;
    std::string line;
  } cases[] = {
      {[] { throw std::runtime_error("The disk went away"); }, "The disk went away"},
      {[] { throw CleanerError::accessDenied("Cannot open ~/.config/Code"); }, "Cannot open ~/.config/Code"},
      {[] { throw 7; }, "Unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto model = makeModel();
    sweep(*model);
    for (Kind kind : {Kind::appCaches, Kind::installers}) model->toggleKind(kind);
    ASSERT_EQ(model->selection(), KindSet{Kind::developer});
    work->whilePlanning = c.fail;
    std::vector<std::vector<std::string>> seen;
    QObject::connect(model.get(), &SweepModel::reclaimErrorsChanged,
                     [&, m = model.get()] { seen.push_back(m->reclaimErrors()); });
    reclaim(*model);
    work->whilePlanning = nullptr;
    EXPECT_TRUE(test::pathExists(editorCache));
    EXPECT_EQ(model->movedCount(), 0);
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{c.line}}));
    EXPECT_EQ(lastJob().outcome, WorkCenter::Job::Outcome::failed(QString::fromStdString(
                                     "Nothing moved. " + c.line + ". Your disk is exactly as it was.")));
  }
}

// What stayed is named as the screens name places in the home: "~/…".
TEST_F(SweepReclaimTest, AnItemThatStayedIsNamedFromTheHome) {
  auto model = makeModel();
  sweep(*model);
  for (Kind kind : {Kind::developer, Kind::appCaches}) model->toggleKind(kind);
  ASSERT_EQ(model->selection(), KindSet{Kind::installers});
  // The installer goes before the reclaim reaches it.
  std::filesystem::remove(installer);
  reclaim(*model);
  EXPECT_EQ(model->movedCount(), 0);
  ASSERT_EQ(model->reclaimErrors().size(), 1u);
  const std::string line = model->reclaimErrors().front();
  EXPECT_NE(line.find("~/Downloads/Tool.dmg"), std::string::npos) << line;
  EXPECT_EQ(line.find(home), std::string::npos) << line;
  ASSERT_TRUE(lastJob().outcome);
  const std::string closing = lastJob().outcome->line.toStdString();
  EXPECT_EQ(closing.rfind("Nothing moved. ", 0), 0u) << closing;
  EXPECT_NE(closing.find("~/Downloads/Tool.dmg"), std::string::npos) << closing;
  EXPECT_EQ(closing.find(home), std::string::npos) << closing;
}

TEST_F(SweepReclaimTest, StopDuringAReclaimEndsItsJobWithOperationCancelled) {
  auto model = makeModel();
  sweep(*model);
  model->toggleKind(Kind::installers);
  model->toggleKind(Kind::redownloads);  // developer, appCaches, redownloads
  work->planGate = std::make_shared<test::Gate>();
  model->reclaim(journal);
  ASSERT_EQ(runningJobs().size(), 1u);
  model->stop();
  EXPECT_EQ(model->stage(), SweepStage::reclaiming);
  work->planGate->open();
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::done; }));
  EXPECT_EQ(model->reclaimErrors(),
            (std::vector<std::string>{"Operation cancelled", "Operation cancelled", "Operation cancelled"}));
  EXPECT_EQ(lastJob().outcome, WorkCenter::Job::Outcome::failed(QStringLiteral(
                                   "Nothing moved. Operation cancelled. Your disk is exactly as it was.")));
  EXPECT_TRUE(runningJobs().empty());
  EXPECT_TRUE(test::pathExists(editorCache));
}

TEST_F(SweepReclaimTest, AReclaimOvertakenOrOrphanedLeavesNoJobRunning) {
  auto model = makeModel();
  sweep(*model);
  work->planGate = std::make_shared<test::Gate>();
  model->reclaim(journal);
  ASSERT_EQ(runningJobs().size(), 1u);
  model->start();  // a new sweep takes over
  work->planGate->open();
  ASSERT_TRUE(waitUntil([&] { return model->fraction() == 1 && workersIdle(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(runningJobs().empty());

  {
    std::lock_guard lock(work->mutex);
    work->planGate = std::make_shared<test::Gate>();
  }
  model->reclaim(journal);
  ASSERT_EQ(runningJobs().size(), 1u);
  model.reset();  // the model goes while its reclaim moves
  EXPECT_TRUE(runningJobs().empty());
  work->planGate->open();
}

// With "," whatever the locale, so the count never reads as a decimal.
TEST_F(SweepReclaimTest, TheClosingLineGroupsTheItemCountWithCommas) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  installers->answer = SweepInstallerSource::Moved{1 << 20, 1234, {}};
  auto model = makeModel();
  sweep(*model);
  for (Kind kind : {Kind::developer, Kind::appCaches}) model->toggleKind(kind);
  reclaim(*model);
  QLocale::setDefault(QLocale::system());
  EXPECT_EQ(lastJob().outcome, WorkCenter::Job::Outcome::done(QStringLiteral(
                                   "1.0 MB in 1,234 items went to the Trash. Put it back from Activity.")));
  EXPECT_EQ(lastJob().title, "Moving 1 group to the Trash");
}

// Put Back of a sweep: what came back keeps its tiles, and the reclaimed
// total loses exactly the bytes that came back, once.
TEST_F(SweepReclaimTest, PutBackLowersTheTotalByWhatCameBackAndKeepsTheTiles) {
  auto model = makeModel();
  EXPECT_EQ(putBack(*model), PutBackSummary{});  // nothing reclaimed yet
  EXPECT_FALSE(model->putBackDone());

  sweep(*model);
  model->toggleKind(Kind::installers);
  reclaim(*model);
  const uint64_t editorBytes = sizeOf(journal.entry(*model->journalEntryID())->items[0].trashPath);
  const uint64_t moved = model->movedBytes();
  ASSERT_EQ(model->movedCount(), 2);
  ASSERT_EQ(model->reclaimedBytes(), moved);

  // Something now stands where the browser cache was: only the editor cache
  // can go back.
  tree.file("home/.cache/google-chrome/Default/Cache/data.bin", "new");
  PutBackSummary first = putBack(*model);
  EXPECT_EQ(first.restoredCount, 1);
  EXPECT_EQ(first.restoredPaths, std::set<std::string>{editorCache});
  EXPECT_EQ(first.skippedPaths, std::vector<std::string>{browserCache});
  EXPECT_TRUE(model->putBackDone());
  EXPECT_EQ(model->reclaimedBytes(), moved - first.restoredBytes);
  EXPECT_EQ(first.restoredBytes, editorBytes);

  // A second press finds nothing it can restore: Done must still keep the
  // tiles whose items are back on disk, and nothing is taken off again.
  PutBackSummary second = putBack(*model);
  EXPECT_EQ(second.restoredCount, 0);
  EXPECT_TRUE(model->putBackDone());
  EXPECT_EQ(model->reclaimedBytes(), moved - first.restoredBytes);

  ::unlink(browserCache.c_str());
  PutBackSummary third = putBack(*model);
  EXPECT_EQ(third.restoredCount, 1);
  EXPECT_EQ(model->reclaimedBytes(), 0u);
  EXPECT_EQ(model->movedBytes(), moved);  // the last reclaim's figures stay

  model->returnToResults();
  EXPECT_TRUE(model->tileForKind(Kind::developer));
  EXPECT_TRUE(model->tileForKind(Kind::appCaches));
}

// After a restart, a Put Back from Activity of everything the Sweep moved
// brings the last Sweep's record back to what it found: the idle page says
// again what could come back, not 0 B. Part of it back changes nothing yet.
TEST_F(SweepReclaimTest, APutBackFromActivityAfterARestartRestoresTheLastSweepsRecord) {
  followJournal = true;
  std::optional<SweepRecord> found;
  std::optional<Uuid> entry;
  {
    auto model = makeModel();
    sweep(*model);
    found = model->lastRecord();
    reclaim(*model);
    entry = model->journalEntryID();
    ASSERT_TRUE(found && entry);
    ASSERT_LT(model->lastRecord()->comingBackBytes(), found->comingBackBytes());
  }
  auto restarted = makeModel();
  ASSERT_TRUE(restarted->lastRecord());
  ASSERT_LT(restarted->lastRecord()->comingBackBytes(), found->comingBackBytes());

  auto putBackGroup = [&](std::optional<std::string> group) {
    std::optional<PutBackSummary> back;
    bm::putBack(
        journal, *entry, group, [&](const PutBackSummary& summary) { back = summary; }, center, *trash,
        test::pathsOf(home), workers);
    ASSERT_TRUE(waitUntil([&] { return back.has_value(); }));
    ASSERT_GT(back->restoredCount, 0);
  };
  putBackGroup("developer");
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_LT(restarted->lastRecord()->comingBackBytes(), found->comingBackBytes());

  putBackGroup(std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return restarted->lastRecord()->tiles == found->tiles; }));
  EXPECT_EQ(restarted->lastRecord()->comingBackBytes(), found->comingBackBytes());
  EXPECT_FALSE(restarted->lastRecord()->reclaimEntry);
  EXPECT_EQ(decodeSweepRecord(*prefs.dataValue(SweepModel::lastRecordKey)), restarted->lastRecord());
}

// The installers came back from the Trash with a new status-change time,
// which their plan holds as part of each item's identity: the tile that stays
// is planned again, so a second Reclaim of it is not refused.
TEST_F(SweepReclaimTest, APutBackPlansTheInstallersAgain) {
  auto model = makeModel();
  sweep(*model);
  ASSERT_TRUE(model->selection().count(Kind::installers));
  reclaim(*model);
  ASSERT_GT(putBack(*model).restoredCount, 0);
  installers->planned.planNonce = "planned after the put back";
  model->returnToResults();
  EXPECT_TRUE(test::waitUntil([&] {
    const std::optional<SweepTile> tile = model->tileForKind(Kind::installers);
    return tile && tile->installers && tile->installers->planNonce == "planned after the put back";
  }));
}

// A Put Back that comes back after the next reclaim began belongs to the
// earlier reclaim: the newer one is not marked put back, and the total loses
// only what came back.
TEST_F(SweepReclaimTest, ALatePutBackLeavesTheNewerReclaimAlone) {
  auto model = makeModel();
  sweep(*model);
  for (Kind kind : {Kind::appCaches, Kind::installers}) model->toggleKind(kind);
  reclaim(*model);
  const uint64_t first = model->movedBytes();
  ASSERT_GT(first, 0u);

  std::optional<PutBackSummary> summary;
  model->putBack(journal, [&](const PutBackSummary& s) { summary = s; });
  model->returnToResults();
  model->toggleKind(Kind::appCaches);
  model->reclaim(journal);
  ASSERT_TRUE(waitUntil([&] { return summary && model->stage() == SweepStage::done; }));
  EXPECT_EQ(summary->restoredCount, 1);
  EXPECT_TRUE(test::pathExists(editorCache));
  EXPECT_FALSE(test::pathExists(browserCache));
  EXPECT_FALSE(model->putBackDone());
  EXPECT_EQ(model->reclaimedBytes(), first + model->movedBytes() - summary->restoredBytes);

  // Done removes the tile that really moved.
  model->returnToResults();
  EXPECT_FALSE(model->tileForKind(Kind::appCaches));
}

TEST_F(SweepReclaimTest, TwoReclaimsAddUpAndANewSweepStartsTheTotalAgain) {
  auto model = makeModel();
  sweep(*model);
  for (Kind kind : {Kind::appCaches, Kind::installers}) model->toggleKind(kind);
  reclaim(*model);
  const uint64_t first = model->movedBytes();
  model->returnToResults();
  EXPECT_EQ(model->selection(), KindSet{});
  model->toggleKind(Kind::appCaches);
  reclaim(*model);
  EXPECT_EQ(model->reclaimedBytes(), first + model->movedBytes());

  const auto entry = model->journalEntryID();
  model->start();
  EXPECT_EQ(model->reclaimedBytes(), 0u);
  EXPECT_EQ(model->reclaimedAt(), std::nullopt);
  EXPECT_EQ(model->journalEntryID(), entry);
  EXPECT_GT(model->movedBytes(), 0u);
}

// The Trash tile was measured before the reclaim filled the Trash: Done
// shows the Trash as it is now.
TEST_F(SweepReclaimTest, DoneShowsTheTrashAsTheReclaimLeftIt) {
  auto model = makeModel();
  sweep(*model);
  ASSERT_FALSE(model->tileForKind(Kind::trash));  // an empty Trash has no tile
  for (Kind kind : {Kind::appCaches, Kind::installers}) model->toggleKind(kind);
  reclaim(*model);
  model->returnToResults();
  const uint64_t filled = *trash->measure();
  ASSERT_GT(filled, 0u);
  auto trashShows = [&](uint64_t bytes) {
    return waitUntil([&] {
      const auto tile = model->tileForKind(Kind::trash);
      return bytes == 0 ? !tile : tile && tile->bytes == bytes;
    });
  };
  EXPECT_TRUE(trashShows(filled));
  // In kind order among the others.
  std::vector<Kind> kinds;
  for (const SweepTile& tile : model->tiles()) kinds.push_back(tile.kind);
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));

  model->toggleKind(Kind::appCaches);
  reclaim(*model);
  model->returnToResults();
  const uint64_t fuller = *trash->measure();
  ASSERT_GT(fuller, filled);
  EXPECT_TRUE(trashShows(fuller));
}

// The fixture Trash, with a say over what emptying or measuring it does.
class ForwardingTrash : public Trash {
 public:
  explicit ForwardingTrash(Trash& real) : real_(real) {}
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) override {
    return real_.trashItems(items);
  }
  bool removeInfoFor(const std::string& trashedPath) override { return real_.removeInfoFor(trashedPath); }
  std::vector<std::string> trashDirectories() override { return real_.trashDirectories(); }
  std::vector<TrashListing> list() override { return real_.list(); }
  std::optional<uint64_t> measure() override { return real_.measure(); }
  TrashEmptied empty(const TrashEmptying& asked) override { return real_.empty(asked); }

 protected:
  Trash& real_;
};

class RefusingTrash : public ForwardingTrash {
 public:
  using ForwardingTrash::ForwardingTrash;
  TrashEmptied empty(const TrashEmptying&) override {
    return {
        {{TrashEmptyError::Kind::notRemoved, "/x", EACCES}, {TrashEmptyError::Kind::notRemoved, "/y", EBUSY}}, {}, 0};
  }
};

// Holds each measurement at a gate once the test asks for it.
class HeldTrash : public ForwardingTrash {
 public:
  using ForwardingTrash::ForwardingTrash;
  // A test that gave up early: the held measurement ends before the Trash goes.
  ~HeldTrash() override {
    if (gate) gate->open();
    while (measuring.load()) std::this_thread::yield();
  }
  std::optional<uint64_t> measure() override {
    ++measuring;
    if (std::shared_ptr<test::Gate> held = gate) {
      waiting = true;
      held->wait();
    }
    std::optional<uint64_t> size = real_.measure();
    --measuring;
    return size;
  }
  std::shared_ptr<test::Gate> gate;  // set before the measurement starts
  std::atomic<bool> waiting = false;
  std::atomic<int> measuring = 0;
};

TEST_F(SweepReclaimTest, EmptyTrashDropsTheTrashTileOnlyWhenItWorked) {
  tree.sizedFile("home/.local/share/Trash/files/old.bin", 12288);
  auto model = makeModel();
  sweep(*model);
  ASSERT_TRUE(model->tileForKind(Kind::trash));

  RefusingTrash refusing(*trash);
  auto env = environment();
  env.trash = &refusing;
  SweepModel refused(
      DistributionMode::direct, &prefs, [] { return std::set<std::string>{}; }, env);
  sweep(refused);
  std::optional<std::optional<std::string>> answer;
  refused.emptyTrash([&](const std::optional<EmptyingFailure>& failure) { answer = lineOf(failure); });
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  // The first that stayed by its place, the other counted.
  const std::string stayed =
      "/x stayed in the Trash: Linux didn\u2019t let Brindlemoor delete it. Check that it is yours, or delete it in "
      "the file manager. 1 more stayed too.";
  EXPECT_EQ(*answer, stayed);
  EXPECT_TRUE(refused.tileForKind(Kind::trash));
  EXPECT_EQ(lastJob().title, "Emptying the Trash");
  EXPECT_EQ(lastJob().outcome, WorkCenter::Job::Outcome::failed(QString::fromStdString(stayed)));

  answer.reset();
  model->emptyTrash([&](const std::optional<EmptyingFailure>& failure) { answer = lineOf(failure); });
  EXPECT_EQ(lastJob().detail, "Brindlemoor is deleting what\u2019s in it \u2014 a big Trash takes a while.");
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::nullopt);
  EXPECT_FALSE(model->tileForKind(Kind::trash));
  EXPECT_FALSE(test::pathExists(home + "/.local/share/Trash/files/old.bin"));
  EXPECT_EQ(lastJob().outcome,
            WorkCenter::Job::Outcome::done(QStringLiteral("The Trash is empty \u2014 that space is free now.")));
}

// The Trash whose emptying left items of the home's Trash, as the platform
// words them.
class StuckItemTrash : public ForwardingTrash {
 public:
  StuckItemTrash(Trash& real, std::vector<std::string> items) : ForwardingTrash(real), items_(std::move(items)) {}
  TrashEmptied empty(const TrashEmptying&) override {
    TrashEmptied emptied;
    for (const std::string& item : items_) emptied.errors.push_back({TrashEmptyError::Kind::notRemoved, item, EACCES});
    return emptied;
  }

 private:
  std::vector<std::string> items_;
};

// The page's note and the job name what stayed from the home, as every other
// line names places there: the first item by its place, the rest counted.
TEST_F(SweepReclaimTest, AnEmptyingThatLeftItemsNamesTheFirstFromTheHomeAndCountsTheRest) {
  tree.sizedFile("home/.local/share/Trash/files/old bin", 12288);
  const std::string files = home + "/.local/share/Trash/files/";
  const std::string first =
      "~/.local/share/Trash/files/old bin stayed in the Trash: Linux didn\u2019t let Brindlemoor delete it. Check "
      "that it is yours, or delete it in the file manager.";
  const struct {
    std::vector<std::string> stayed;
    std::string shown;
  } cases[] = {
      {{files + "old bin"}, first},
      {{files + "old bin", files + "b"}, first + " 1 more stayed too."},
      {{files + "old bin", files + "b", files + "c"}, first + " 2 more stayed too."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    StuckItemTrash stuck(*trash, c.stayed);
    auto env = environment();
    env.trash = &stuck;
    SweepModel model(
        DistributionMode::direct, &prefs, [] { return std::set<std::string>{}; }, env);
    sweep(model);
    std::optional<std::optional<std::string>> answer;
    model.emptyTrash([&](const std::optional<EmptyingFailure>& failure) { answer = lineOf(failure); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.shown);
    EXPECT_TRUE(model.tileForKind(Kind::trash));
    EXPECT_EQ(lastJob().outcome, WorkCenter::Job::Outcome::failed(QString::fromStdString(c.shown)));
  }
}

TEST_F(SweepReclaimTest, ATrashMeasurementFromBeforeAnEmptyingChangesNothing) {
  tree.sizedFile("home/.local/share/Trash/files/old.bin", 12288);
  HeldTrash held(*trash);
  auto env = environment();
  env.trash = &held;
  SweepModel model(
      DistributionMode::direct, &prefs, [] { return std::set<std::string>{}; }, env);
  sweep(model);
  ASSERT_TRUE(model.tileForKind(Kind::trash));

  held.gate = std::make_shared<test::Gate>();
  model.remeasureTrash();
  ASSERT_TRUE(waitUntil([&] { return held.waiting.load(); }));
  std::optional<std::optional<std::string>> answer;
  model.emptyTrash([&](const std::optional<EmptyingFailure>& failure) { answer = lineOf(failure); });
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  ASSERT_EQ(*answer, std::nullopt);
  ASSERT_FALSE(model.tileForKind(Kind::trash));

  // Something reaches the Trash again; the older measurement then reads it.
  tree.sizedFile("home/.local/share/Trash/files/new.bin", 12288);
  held.gate->open();
  ASSERT_TRUE(waitUntil([&] { return workersIdle(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(model.tileForKind(Kind::trash));
}

}  // namespace
}  // namespace bm
