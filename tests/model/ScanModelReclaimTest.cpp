/*
 * Drives a ScanModel through planning, confirming, moving to the Trash and putting back, and
 * checks its stage, notices, findings and space tree along with the jobs and journal entries it
 * leaves. Most cases scan real files in the fixture home and use the vault's own rules. Where
 * timing or failure matters, a substitute vault goes into the harness, and the model has to be
 * made again to take it. Plans, moves and put backs finish on workers, so a test starts one and
 * then waits for the model's state to change before it checks the outcome.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>

#include "ScanModelHarness.h"
#include "platform/Trash.h"
#include "support/SignalCounter.h"
#include "vault/qt/MoveWords.h"
#include "vault/qt/PlanWords.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

using test::ScanModelHarness;
using test::SignalCounter;
using test::waitUntil;
using test::WorkGate;

using test::MiB;

// Looks at the entry itself and does not follow links, so a symbolic link whose target is gone
// still counts as existing.
bool exists(const std::string& path) {
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The pointer leads into the model's own list and is good only until that list changes. Copy the
// finding if it is needed after a call that may rebuild the list.
const Finding* findingAt(const ScanModel& model, const std::string& path) {
  for (const Finding& finding : model.findings())
    if (finding.url == path) return &finding;
  return nullptr;
}

// A vault that allows every path with `bytes` each; its planner (or, with
// `gateMoves`, its re-validation) waits at the gate.
std::shared_ptr<VaultService> gatedVault(std::shared_ptr<WorkGate> gate, bool gateMoves = false, uint64_t bytes = 100) {
  // The callbacks run on workers and hold the gate by shared pointer, so it lives as long as the
  // vault does.
  return std::make_shared<VaultService>(
      [gate, gateMoves, bytes](const std::vector<std::string>& paths, const std::vector<std::string>&,
                               const VaultMeterRef&) {
        // Exactly one of the two callbacks waits: the planner when gateMoves is false, the
        // re-validation when it is true. With gateMoves the plan reaches confirming freely and
        // only the move is held.
        if (!gateMoves) gate->wait();
        VaultPlan plan{{}, "nonce"};
        for (const std::string& path : paths) {
          VaultPlanItem item;
          // The path is taken as given without a look at the disk, so a plan can name files that
          // were never made.
          item.requestedPath = item.resolvedPath = path;
          item.physicalBytes = bytes;
          item.planNonce = plan.planNonce;
          plan.items.push_back(item);
        }
        return plan;
      },
      [gate, gateMoves](const VaultPlanItem&, const std::string&, const VaultMeterRef&) {
        if (gateMoves) gate->wait();
      },
      &test::fixtureTrash());
}

// Works on a scanned home with one finding the vault lets go, the build folder, and one it
// refuses, the file in Documents. The harness empties the fixture home as it is constructed, so
// the files must be written after that, in SetUp.
class ScanModelReclaimTest : public testing::Test {
 protected:
  ScanModelHarness h;
  ScanModel& m() { return *h.model; }
  std::string build;
  std::string report;

  void SetUp() override {
    h.file("Projects/app/build/a.bin", 12 * MiB);
    h.file("Documents/report.bin", 11 * MiB);
    build = h.path("Projects/app/build");
    report = h.path("Documents/report.bin");
    // Findings, verdicts and the space tree come from this scan. Files written after it are
    // unknown to the model until it scans again.
    ASSERT_TRUE(h.scan());
  }

  // Waits for the planning stage to end, whatever follows it: confirming when something may move,
  // browsing when nothing may. Callers check which one they got. A failed assertion here leaves
  // only this helper, not the test that called it.
  void planAndWait(const std::vector<std::string>& paths, const std::string& label = "Space Map") {
    m().planReclaim(paths, label, BMSection::findings);
    ASSERT_EQ(m().stage(), ScanStage::planning);
    ASSERT_TRUE(waitUntil([&] { return m().stage() != ScanStage::planning; }));
  }

  // Needs the confirming stage, since confirming does nothing in another one. The title ends up in
  // the journal as the entry's title and as the group of its items. The stage afterwards is result
  // if something moved and browsing if nothing did.
  void moveAndWait(const std::string& title = "spaceMap") {
    m().confirmReclaim(title);
    ASSERT_EQ(m().stage(), ScanStage::working);
    ASSERT_TRUE(waitUntil([&] { return m().stage() != ScanStage::working; }));
  }

  void putBackAndWait() {
    m().putBack();
    ASSERT_TRUE(waitUntil([&] { return !m().isPuttingBack(); }));
  }
};

TEST_F(ScanModelReclaimTest, PlanConfirmMoveAndPutBack) {
  // Counts from before the plan starts, so the two changes are browsing to planning and planning
  // to confirming.
  SignalCounter stage(&m(), &ScanModel::stageChanged);
  planAndWait({build, report});
  ASSERT_EQ(m().stage(), ScanStage::confirming);
  EXPECT_EQ(stage.count(), 2);
  // A refused path does not spoil the plan: it is left out of the items to confirm and kept among
  // the denied ones.
  EXPECT_EQ(m().confirmItems().size(), 1u);
  EXPECT_EQ(m().confirmItems()[0].requestedPath, build);
  EXPECT_EQ(m().deniedCount(), 1);
  EXPECT_TRUE(m().deniedPaths().contains(report));
  // The model lets go of its progress and job id once the check ends, while the finished job stays
  // listed in the work center.
  EXPECT_FALSE(m().work());
  EXPECT_FALSE(m().workJob());
  EXPECT_EQ(m().workLabel(), "Space Map");
  ASSERT_EQ(h.workCenter.jobs().size(), 1u);
  // Taken as a copy because the move below adds another job to the list.
  const WorkCenter::Job plan = h.workCenter.jobs()[0];
  EXPECT_EQ(plan.title, "Checking 2 items before they move");
  EXPECT_EQ(plan.context, QString("Space Map"));
  EXPECT_EQ(plan.origin, BMSection::findings);
  ASSERT_TRUE(plan.outcome);
  EXPECT_EQ(plan.outcome->kind, WorkCenter::Job::Outcome::Kind::done);
  // Sizes are worded in units of 1024: 12 * 1,048,576 = 12,582,912 bytes reads as 12.0 MB, where
  // decimal units would give 12.6 MB.
  EXPECT_EQ(plan.outcome->line, "Checked: 1 item · 12.0 MB, waiting for you to confirm.");

  moveAndWait();
  ASSERT_EQ(m().stage(), ScanStage::result);
  EXPECT_FALSE(exists(build));
  EXPECT_EQ(m().reclaimedCount(), 1);
  EXPECT_EQ(m().reclaimedBytes(), 12 * MiB);
  EXPECT_EQ(m().lastMovedPaths(), std::set<std::string>{build});
  EXPECT_TRUE(m().canPutBack());
  // The fake storage does not notice the move, so this shows that the figure comes from the probe
  // and is not worked out by adding the moved bytes.
  EXPECT_EQ(m().freeAfterReclaim(), h.storage->current().available);
  EXPECT_EQ(findingAt(m(), build), nullptr);
  // Moving a folder must also take out the findings below it, or the list would offer files that
  // are no longer there.
  EXPECT_EQ(findingAt(m(), build + "/a.bin"), nullptr);
  EXPECT_EQ(m().lastSpaceMoves().size(), 1u);
  // The moved folder is cut out of the existing tree, with no new scan.
  EXPECT_EQ(m().spaceTree()->root.find(build), nullptr);
  ASSERT_TRUE(m().reclaimEntryID());
  std::optional<JournalEntry> entry = h.journal.entry(*m().reclaimEntryID());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->kind, JournalEntry::Kind::findings);
  EXPECT_EQ(entry->title, "spaceMap");
  ASSERT_EQ(entry->items.size(), 1u);
  EXPECT_EQ(entry->items[0].originalPath, build);
  EXPECT_EQ(entry->items[0].group, "spaceMap");
  const WorkCenter::Job move = h.workCenter.jobs().back();
  EXPECT_EQ(move.title, "Moving 1 item to the Trash");
  ASSERT_TRUE(move.outcome);
  EXPECT_EQ(move.outcome->line, "1 item · 12.0 MB went to the Trash. Put it back from Activity at any time.");

  // Read after the move so that only the change made by the put back counts. It must raise the
  // generation exactly once, and the restored tree must not be marked stale.
  const int64_t generation = m().spaceTreeGeneration();
  putBackAndWait();
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_EQ(m().pageNotice(), PageNotice::counted(PageNotice::Kind::putBack, 1));
  EXPECT_TRUE(exists(build + "/a.bin"));
  EXPECT_FALSE(m().canPutBack());
  EXPECT_EQ(m().reclaimedCount(), 0);
  EXPECT_EQ(m().reclaimedBytes(), 0u);
  EXPECT_TRUE(m().lastSpaceMoves().empty());
  EXPECT_EQ(m().spaceTreeGeneration(), generation + 1);
  EXPECT_NE(m().spaceTree()->root.find(build), nullptr);
  EXPECT_FALSE(m().spaceTreeIsStale());
  // Back in its place, back in the list.
  EXPECT_NE(findingAt(m(), build), nullptr);
}

// A Put Back made elsewhere (Activity) brings the row back too; an emptied
// one does not.
// The disk fills while the result shows: each time it is shown again it
// says the free space of now, and a newer look at the volume (the reading
// every other view shows) reaches it too.
TEST_F(ScanModelReclaimTest, TheResultSaysTheFreeSpaceOfNow) {
  planAndWait({build});
  moveAndWait();
  ASSERT_EQ(m().stage(), ScanStage::result);
  const uint64_t afterMove = m().freeAfterReclaim();
  ASSERT_EQ(afterMove, h.storage->current().available);

  StorageReport filled = h.storage->current();
  // The free space goes from 120,000,000,000 to 118,400,000,000 bytes. The model cannot know of it
  // until it probes again.
  filled.available = afterMove - 1'600'000'000;
  h.storage->set(filled);
  // Attached before the reread is asked for, so the signal cannot be missed. The probe answers
  // later, hence the wait.
  SignalCounter changed(&m(), &ScanModel::freeAfterReclaimChanged);
  m().rereadFreeSpace();
  ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
  EXPECT_EQ(m().freeAfterReclaim(), filled.available);

  const uint64_t later = filled.available - 500'000'000;
  // A reading handed in takes effect within the call, so no wait is needed: 118,400,000,000 less
  // 500,000,000 gives 117,900,000,000 bytes.
  m().setVolumeReading(GrowthSample(Date::now(), later, later, filled.totalCapacity));
  EXPECT_EQ(m().freeAfterReclaim(), later);
}

TEST_F(ScanModelReclaimTest, TheListFollowsAPutBackMadeElsewhere) {
  planAndWait({build});
  moveAndWait();
  ASSERT_EQ(findingAt(m(), build), nullptr);
  ASSERT_TRUE(m().reclaimEntryID());
  // Copied while the result still shows, so the put back below does not depend on what the model
  // keeps after it returns to browsing.
  const Uuid entry = *m().reclaimEntryID();
  m().returnToBrowsing();
  std::optional<PutBackSummary> summary;
  bm::putBack(
      h.journal, entry, std::nullopt, [&](const PutBackSummary& done) { summary = done; }, h.workCenter,
      test::fixtureTrash(), test::fixtureHomePaths(), h.workers);
  // The summary and the model's list are updated separately, so the wait needs both. Waiting for
  // the summary alone could check the list too early.
  ASSERT_TRUE(waitUntil([&] { return summary.has_value() && findingAt(m(), build) != nullptr; }));
  EXPECT_EQ(summary->restoredCount, 1);
  EXPECT_TRUE(exists(build + "/a.bin"));
}

TEST_F(ScanModelReclaimTest, SelectionFollowsTheVerdictsAndTheVault) {
  const Finding* buildFinding = findingAt(m(), build);
  const Finding* personal = findingAt(m(), report);
  ASSERT_NE(buildFinding, nullptr);
  ASSERT_NE(personal, nullptr);
  // A copy, because the ticks below should not rest on a pointer into the model's list.
  const Finding buildCopy = *buildFinding;
  // Ticking a finding that may not move is ignored without a notice, and the selection stays
  // empty.
  m().toggleSelection(*personal);
  EXPECT_TRUE(m().selection().empty());
  m().toggleSelection(buildCopy);
  EXPECT_EQ(m().selection(), std::set<std::string>{build});
  EXPECT_EQ(m().selectedBytes(), buildCopy.physicalBytes);
  m().toggleSelection(buildCopy);
  EXPECT_TRUE(m().selection().empty());

  // Nothing ticked: no plan, no job.
  m().planSelectedFindings();
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_TRUE(h.workCenter.jobs().empty());

  // Setting the selection as a whole does not filter it as ticking does, so a refused path and one
  // that is no finding can both get in.
  m().setSelection({build, report, "/not/a/finding"});
  m().planSelectedFindings();
  ASSERT_TRUE(waitUntil([&] { return m().stage() == ScanStage::confirming; }));
  EXPECT_EQ(m().workLabel(), "Space Map");
  // Planning unticks what the vault denied. The path that matches no finding is neither planned
  // nor denied, so it stays selected.
  EXPECT_EQ(m().selection(), (std::set<std::string>{build, "/not/a/finding"}));
  EXPECT_TRUE(m().deniedPaths().contains(report));
}

TEST_F(ScanModelReclaimTest, WhenNothingMayMoveTheNoticeNamesTheReasons) {
  planAndWait({report});
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  ASSERT_TRUE(m().pageNotice());
  EXPECT_EQ(m().pageNotice()->kind, PageNotice::Kind::nothingMayMove);
  EXPECT_EQ(m().pageNotice()->reasons, m().deniedReasons());
  // One refused item: one sentence about it, never "those" and "them".
  EXPECT_EQ(m().pageNotice()->count, 1);
  EXPECT_EQ(refusedPlanNotice(m().pageNotice()->count, m().pageNotice()->reasons).toStdString(),
            "That one we won't move automatically — it sits too close to your personal data. Reveal it in Files and "
            "decide by hand.");
  EXPECT_EQ(m().deniedCount(), 1);
  ASSERT_TRUE(h.lastJob() && h.lastJob()->outcome);
  EXPECT_EQ(h.lastJob()->outcome->kind, WorkCenter::Job::Outcome::Kind::failed);
  EXPECT_EQ(h.lastJob()->outcome->line, "Nothing can move: it sits too close to your personal data.");

  test::TempTree elsewhere;
  // This file lies outside the fixture home, so it is refused for another reason than the report
  // and the notice must not speak of personal data.
  planAndWait({elsewhere.file("x.bin", "x")});
  ASSERT_TRUE(m().pageNotice());
  const std::string words = refusedPlanNotice(m().pageNotice()->count, m().pageNotice()->reasons).toStdString();
  EXPECT_EQ(words.find("personal data"), std::string::npos) << words;
  EXPECT_NE(words.find("it lies outside what Brindlemoor may move"), std::string::npos) << words;
  EXPECT_EQ(h.lastJob()->outcome->line, "Nothing can move: the vault refused it.");

  // Two refused for two reasons: "those", and what holds for some of them.
  planAndWait({report, elsewhere.file("y.bin", "y")});
  ASSERT_TRUE(m().pageNotice());
  EXPECT_EQ(m().pageNotice()->count, 2);
  EXPECT_EQ(refusedPlanNotice(m().pageNotice()->count, m().pageNotice()->reasons).toStdString(),
            "Those we won't move automatically, each for its own reason. Some lie outside what Brindlemoor may move. "
            "Some sit too close to "
            "your personal data. Reveal them in Files and decide by hand.");
  EXPECT_EQ(h.lastJob()->outcome->line, "Nothing can move: the vault refused each one.");
}

TEST_F(ScanModelReclaimTest, AnItemReplacedBeforeItsMoveStaysAndNothingMoves) {
  planAndWait({build + "/a.bin"});
  ASSERT_EQ(m().stage(), ScanStage::confirming);
  // The path stays the same but a file of 1 MiB takes the place of the 12 MiB one that was
  // planned. The check just before the move has to see that this is no longer the item that was
  // confirmed.
  std::filesystem::remove(build + "/a.bin");
  test::writeSizedFile(build + "/a.bin", MiB);
  moveAndWait();
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  ASSERT_TRUE(m().pageNotice());
  // Brindlemoor's own refusal, worded as such: never an enum name, never blamed on the system.
  EXPECT_EQ(m().pageNotice()->kind, PageNotice::Kind::nothingMoved);
  EXPECT_EQ(nothingMovedNotice(m().pageNotice()->move).toStdString(),
            "Nothing moved. " + build + "/a.bin: changed since Brindlemoor looked. Your disk is exactly as it was.");
  EXPECT_EQ(h.lastJob()->outcome->line, "Nothing moved — your disk is exactly as it was.");
  EXPECT_TRUE(exists(build + "/a.bin"));
  EXPECT_FALSE(m().canPutBack());
  EXPECT_EQ(m().reclaimedCount(), 0);
}

TEST_F(ScanModelReclaimTest, PutBackThatCannotRestoreKeepsTheResult) {
  planAndWait({build});
  moveAndWait();
  ASSERT_EQ(m().stage(), ScanStage::result);
  // An empty folder is enough to block the put back, which must not overwrite or merge into what
  // now stands there.
  std::filesystem::create_directories(build);  // the place is taken
  putBackAndWait();
  EXPECT_EQ(m().stage(), ScanStage::result);
  // None restored and one left behind. Everything that offers another try has to survive: the
  // stage, the counts and the recorded space moves.
  EXPECT_EQ(m().pageNotice(), PageNotice::counted(PageNotice::Kind::notRestored, 0, 1));
  EXPECT_TRUE(m().canPutBack());
  EXPECT_EQ(m().reclaimedCount(), 1);
  EXPECT_EQ(m().reclaimedBytes(), 12 * MiB);
  EXPECT_EQ(m().lastSpaceMoves().size(), 1u);

  // Once the place is free again, the second try brings it back.
  std::filesystem::remove(build);
  putBackAndWait();
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_TRUE(exists(build + "/a.bin"));
}

TEST_F(ScanModelReclaimTest, PutBackWithoutItsJournalEntryNeverClaimsEverythingIsBack) {
  planAndWait({build});
  moveAndWait();
  // The item is still in the Trash, but the record of where it belongs is gone. The model has to
  // report that and keep its result, not take an empty entry for a finished put back.
  h.journal.setEntries({});
  putBackAndWait();
  EXPECT_EQ(m().stage(), ScanStage::result);
  EXPECT_EQ(m().pageNotice(), PageNotice::counted(PageNotice::Kind::journalLost, 0, 1));
  EXPECT_TRUE(m().canPutBack());
  EXPECT_EQ(m().reclaimedCount(), 1);
  EXPECT_FALSE(exists(build));
}

TEST_F(ScanModelReclaimTest, AMoveAndAScanCannotOverlap) {
  planAndWait({build});
  m().confirmReclaim("Findings");
  // Asked for with no wait after confirming, so the move is still under way. The refused scan must
  // not leave its budget of 30 behind: the 300 seconds of the scan in SetUp stay.
  m().startScan(DistributionMode::direct, true, 30);
  EXPECT_FALSE(m().isScanning());
  EXPECT_EQ(m().budgetSeconds(), 300);
  // confirmReclaim outside the confirming stage does nothing.
  const size_t entries = h.journal.entries().size();
  m().confirmReclaim("again");
  EXPECT_EQ(h.journal.entries().size(), entries);
  ASSERT_TRUE(waitUntil([&] { return m().stage() == ScanStage::result; }));
}

// A vault that fails, rather than being stopped, ends the plan's job with
// its reason instead of letting the job vanish without a word.
TEST(ScanModelPlanFailureTest, AFailingVaultEndsThePlansJobWithItsReason) {
  ScanModelHarness h;
  // The model receives its vault when it is made, so replacing the harness's vault has no effect
  // until makeModel runs.
  h.vault = std::make_shared<VaultService>(
      [](const std::vector<std::string>&, const std::vector<std::string>&, const VaultMeterRef&) -> VaultPlan {
        throw std::runtime_error("the disk went away");
      },
      [](const VaultPlanItem&, const std::string&, const VaultMeterRef&) {}, &test::fixtureTrash());
  h.makeModel();
  // Capture starts before the plan because the failure is logged while the wait below runs.
  testing::internal::CaptureStdout();
  h.model->planReclaim({h.path("item")}, "Findings", BMSection::findings);
  ASSERT_TRUE(waitUntil([&] { return h.model->stage() == ScanStage::browsing; }));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("ScanModel: Checking before the move failed: the disk went away\n"), std::string::npos);
  ASSERT_EQ(h.workCenter.jobs().size(), 1u);
  EXPECT_EQ(h.lastJob()->outcome, WorkCenter::Job::Outcome::failed(QStringLiteral("the disk went away")));
  EXPECT_FALSE(h.model->workJob());
  EXPECT_FALSE(h.model->work());
}

// Holds a plan inside the vault for as long as a test needs. The gate is declared before the
// harness and so outlives it.
class ScanModelPlanStopTest : public testing::Test {
 protected:
  std::shared_ptr<WorkGate> gate = std::make_shared<WorkGate>();
  ScanModelHarness h;
  ScanModel& m() { return *h.model; }

  void SetUp() override {
    h.vault = gatedVault(gate);
    h.makeModel();
  }
  // Runs even after a failed assertion and before the harness is destroyed. Without it a worker
  // could stay blocked at the gate, and the harness's destructor would wait for a move that cannot
  // end.
  void TearDown() override { gate->release(); }
  std::vector<std::string> paths(int count) {
    std::vector<std::string> made;
    for (int i = 0; i < count; ++i) made.push_back(h.path("item" + std::to_string(i)));
    return made;
  }
};

TEST_F(ScanModelPlanStopTest, ProgressLinesOfThePlan) {
  m().planReclaim(paths(10), "Findings", BMSection::findings);
  ASSERT_TRUE(m().workJob());
  // The reading is passed in by hand while the planner is held at the gate. With 4 of 10 done the
  // line names the item in hand, the fifth, and the fraction is 4 / 10 = 0.4. With all 10 done the
  // number stops at 10 and does not become 11.
  m().applyMeterReading(4, 10, 1234, m().planningGeneration());
  EXPECT_EQ(m().work()->done, 4);
  EXPECT_EQ(m().work()->entries, 1234);
  const WorkCenter::Job* job = h.lastJob();
  EXPECT_EQ(job->detail, "Checking 5 of 10 · 1,234 files read");
  EXPECT_EQ(job->fraction, 0.4);
  m().applyMeterReading(10, 10, 1234, m().planningGeneration());
  EXPECT_EQ(h.lastJob()->detail, "Checking 10 of 10 · 1,234 files read");
  EXPECT_EQ(h.lastJob()->fraction, 1.0);
  // A reading of another plan, or a move report while checking, changes nothing.
  SignalCounter work(&m(), &ScanModel::workChanged);
  // The generation ties a reading to its plan, so a random one stands for a plan already dropped.
  m().applyMeterReading(1, 10, 5, Uuid::random());
  m().applyMoveProgress(VaultMoveProgress{1, 1, 10, 5, 50});
  EXPECT_EQ(work.count(), 0);
}

TEST_F(ScanModelPlanStopTest, StopDuringPlanningRemovesTheJobAndDropsTheLatePlan) {
  m().planReclaim(paths(2), "Findings", BMSection::findings);
  ASSERT_TRUE(m().workJob());
  // Stops only once the planner is inside the vault, so that a plan really does come back late.
  ASSERT_TRUE(waitUntil([&] { return gate->entered == 1; }));
  // Both ids are copied first, because stopping clears the job and gives the model a new
  // generation.
  const Uuid job = *m().workJob();
  const Uuid generation = m().planningGeneration();
  h.workCenter.stop(job);
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_TRUE(h.workCenter.jobs().empty());
  EXPECT_FALSE(m().workJob());
  EXPECT_FALSE(m().work());
  EXPECT_NE(m().planningGeneration(), generation);
  EXPECT_TRUE(m().meter()->isStopped());
  gate->release();
  // The gate counts the planner as passed before it has built its plan, so the late result may
  // still be on its way. The turns of the event loop after this give it a chance to arrive and be
  // wrongly accepted.
  ASSERT_TRUE(waitUntil([&] { return gate->passed == 1; }));
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_TRUE(m().confirmItems().empty());
  // A late reading of the stopped plan is ignored too.
  m().applyMeterReading(1, 2, 3, generation);
  EXPECT_FALSE(m().work());
}

TEST_F(ScanModelPlanStopTest, LeavingAPlanMidwayStopsItsWork) {
  m().planReclaim(paths(1), "Findings", BMSection::findings);
  EXPECT_EQ(h.lastJob()->title, "Checking 1 item before they move");
  m().returnToBrowsing();
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_TRUE(h.workCenter.jobs().empty());
  EXPECT_TRUE(m().meter()->isStopped());
}

TEST_F(ScanModelPlanStopTest, AScanDropsAPlanInFlight) {
  m().planReclaim(paths(2), "Findings", BMSection::findings);
  // A plan gives way to a scan, unlike a move, which makes the model refuse the scan.
  m().startScan(DistributionMode::direct, true, 300);
  EXPECT_TRUE(m().isScanning());
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_TRUE(h.workCenter.jobs().empty());
  gate->release();
  ASSERT_TRUE(waitUntil([&] { return !m().isScanning(); }));
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_TRUE(m().confirmItems().empty());
}

TEST_F(ScanModelPlanStopTest, APlanNeedsBrowsingAndPaths) {
  m().planReclaim({}, "Findings", BMSection::findings);
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  m().planReclaim(paths(1), "Findings", BMSection::findings);
  const Uuid generation = m().planningGeneration();
  // A second plan while one is being checked is ignored as a whole: the generation, the label and
  // the list of jobs stay those of the first.
  m().planReclaim(paths(3), "Other", std::nullopt);
  EXPECT_EQ(m().planningGeneration(), generation);
  EXPECT_EQ(m().workLabel(), "Findings");
  EXPECT_EQ(h.workCenter.jobs().size(), 1u);
  gate->release();
  ASSERT_TRUE(waitUntil([&] { return m().stage() == ScanStage::confirming; }));
  EXPECT_EQ(h.lastJob()->outcome->line, "Checked: 1 item · 100 B, waiting for you to confirm.");
  // Cancel from the confirmation: back to browsing, nothing to confirm, and
  // no line left saying something waits for a confirmation.
  m().stopWork();
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_TRUE(m().confirmItems().empty());
  EXPECT_TRUE(h.workCenter.jobs().empty());
}

// Holds the move instead of the plan. Its SetUp replaces the inherited one, while the inherited
// TearDown still opens the gate.
class ScanModelMoveStopTest : public ScanModelPlanStopTest {
 protected:
  void SetUp() override {
    h.vault = gatedVault(gate, true);
    h.makeModel();
  }
  void confirmTwo() {
    // The files are real because the move takes them to the fixture Trash. The vault still counts
    // 100 bytes for each, whatever their size, which is where the total of 200 B comes from.
    m().planReclaim({h.file("one.bin", 10), h.file("two.bin", 10)}, "Findings", BMSection::findings);
    ASSERT_TRUE(waitUntil([&] { return m().stage() == ScanStage::confirming; }));
    m().confirmReclaim("Findings");
    ASSERT_EQ(m().stage(), ScanStage::working);
    // At least one, not exactly one: when the gate is already open, the worker may have gone on to
    // the second item by now.
    ASSERT_TRUE(waitUntil([&] { return gate->entered >= 1; }));
  }
};

TEST_F(ScanModelMoveStopTest, ProgressLinesOfTheMove) {
  confirmTwo();
  EXPECT_EQ(h.lastJob()->title, "Moving 2 items to the Trash");
  // The vault's first report comes before anything moves (from the move's
  // worker, through the main thread's queue).
  ASSERT_TRUE(waitUntil([&] { return h.lastJob()->detail == "Moved 0 of 2 · 0 B of 200 B"; }));
  EXPECT_EQ(m().work(), (ScanWork{ScanWork::Phase::moving, 0, 2, 0, 0, 0, 200, false}));
  // The fraction follows bytes when there are any: 50 / 200 = 0.25, although one of two items is
  // done.
  m().applyMoveProgress(VaultMoveProgress{1, 1, 2, 50, 200});
  EXPECT_EQ(m().work()->moved, 1);
  EXPECT_EQ(h.lastJob()->detail, "Moved 1 of 2 · 50 B of 200 B");
  EXPECT_EQ(h.lastJob()->fraction, 0.25);
  // Readings during a move carry no plan generation. They add the files checked to the line but
  // leave the moved count and the fraction alone.
  m().applyMeterReading(1, 2, 7, std::nullopt);
  EXPECT_EQ(h.lastJob()->detail, "Moved 1 of 2 · 50 B of 200 B · 7 files checked");
  EXPECT_EQ(h.lastJob()->fraction, 0.25);
  // Without bytes the fraction follows the finished items.
  m().applyMoveProgress(VaultMoveProgress{0, 1, 4, 0, 0});
  EXPECT_EQ(h.lastJob()->fraction, 0.25);
  gate->release();
}

TEST_F(ScanModelMoveStopTest, StopBeforeAnythingMoved) {
  confirmTwo();
  // Unlike a plan, a move is not dropped at once: the model stays in the working stage, marked as
  // stopping, until the worker comes back and says what did move.
  h.workCenter.stop(*m().workJob());
  EXPECT_TRUE(m().meter()->isStopped());
  EXPECT_TRUE(m().work()->stopping);
  EXPECT_EQ(m().stage(), ScanStage::working);
  gate->release();
  ASSERT_TRUE(waitUntil([&] { return m().stage() != ScanStage::working; }));
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_EQ(h.lastJob()->outcome->kind, WorkCenter::Job::Outcome::Kind::failed);
  EXPECT_EQ(h.lastJob()->outcome->line, "Stopped before anything moved.");
  ASSERT_TRUE(m().pageNotice());
  EXPECT_EQ(nothingMovedNotice(m().pageNotice()->move).toStdString(),
            "Nothing moved. Stopped; the rest wasn't moved. Your disk is exactly as it was.");
  EXPECT_TRUE(exists(h.path("one.bin")));
  EXPECT_TRUE(exists(h.path("two.bin")));
}

TEST_F(ScanModelMoveStopTest, LeavingAMoveAsksItToStop) {
  confirmTwo();
  // Leaving cannot abandon a move under way. It only asks for a stop, and browsing returns when
  // the worker has finished.
  m().returnToBrowsing();
  EXPECT_TRUE(m().meter()->isStopped());
  EXPECT_EQ(m().stage(), ScanStage::working);
  gate->release();
  ASSERT_TRUE(waitUntil([&] { return m().stage() == ScanStage::browsing; }));
}

TEST_F(ScanModelMoveStopTest, ByteTotalsDoNotWrap) {
  h.vault = gatedVault(gate, true, UINT64_MAX - 1);
  h.makeModel();
  // Opened before the move starts, so nothing waits at the gate in this test.
  gate->release();
  confirmTwo();
  // Two items of UINT64_MAX - 1 bytes would wrap round to UINT64_MAX - 3 in plain addition. The
  // total has to stop at the largest value instead.
  EXPECT_EQ(m().work()->totalBytes, UINT64_MAX);
  ASSERT_TRUE(waitUntil([&] { return m().stage() != ScanStage::working; }));
}

}  // namespace
}  // namespace bm
