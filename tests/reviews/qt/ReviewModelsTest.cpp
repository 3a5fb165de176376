/*
 * Drives the selection session and the two review models through their public calls and checks
 * which paths end up ticked. A test hands a model a report, sometimes a protection map too, then
 * ticks files and reads back the selection, byte totals or tick states. The session's stage gates
 * these changes: ticks move while browsing and hold still while planning or working. prepareMove
 * is observed through moveRequested, whose payload maps the ticked paths to the identities the
 * report recorded. One test lets a real folder review run on a worker and waits for it to land.
 */
#include <gtest/gtest.h>

#include "jobs/qt/WorkerPool.h"
#include "reviews/ReviewsTestSupport.h"
#include "reviews/qt/DuplicatesReviewModel.h"
#include "reviews/qt/LargeOldReviewModel.h"
#include "support/FixturePaths.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using Stage = VaultReviewSession::Stage;

DuplicateFile copy(std::string path, uint64_t bytes = 100, std::vector<std::string> shared = {}) {
  DuplicateFile file;
  file.path = std::move(path);
  file.physicalBytes = bytes;
  file.sharedWith = std::move(shared);
  file.device = 1;
  // Hashes the member, since the parameter has been moved from by now. The same path gives the
  // same inode on a later call, which lets the move test rebuild the identity it expects.
  file.inode = std::hash<std::string>{}(file.path);
  file.changedSec = 5;
  file.changedNsec = 6;
  return file;
}

DuplicateReport reportOf(std::vector<DuplicateGroup> groups) {
  DuplicateReport report;
  report.groups = std::move(groups);
  return report;
}

// The keep is named by path and is also files[0], so files[1] and files[2] are the extra copies
// that may be ticked.
const DuplicateGroup threeCopies{"g1", 100, {copy("/h/keep"), copy("/h/b"), copy("/h/c")}, "/h/keep"};

TEST(VaultReviewSessionTest, TicksOnlyWhileBrowsingAndNotifiesOnChange) {
  VaultReviewSession session;
  int changed = 0;
  QObject::connect(&session, &VaultReviewSession::selectionChanged, [&] { ++changed; });
  session.toggle("/a");
  session.toggle("/b");
  // A second toggle of a path takes its tick away again, and that counts as a change too: three
  // toggles, three signals, one path left.
  session.toggle("/a");
  EXPECT_EQ(session.selection(), std::set<std::string>{"/b"});
  EXPECT_EQ(changed, 3);
  session.setStage(Stage::planning);
  // Outside browsing a toggle is dropped without a signal, so the count is still 3 at the end.
  session.toggle("/c");
  EXPECT_EQ(session.selection(), std::set<std::string>{"/b"});
  session.setStage(Stage::confirming);
  session.cancelConfirm();
  EXPECT_EQ(session.stage(), Stage::browsing);
  // Setting the selection it already has is no change and must not notify.
  session.setSelection({"/b"});
  EXPECT_EQ(changed, 3);
}

TEST(DuplicatesReviewModelTest, TheKeepAlwaysStays) {
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::processPaths()), workers};
  model.setReport(reportOf({threeCopies}));
  EXPECT_FALSE(model.canSelect(threeCopies.files[0], threeCopies));
  EXPECT_TRUE(model.canSelect(threeCopies.files[1], threeCopies));
  EXPECT_TRUE(model.canSelect(threeCopies.files[2], threeCopies));
  model.session().toggle("/h/b");
  model.session().toggle("/h/c");
  // This goes straight to the session without asking canSelect first, so the keep must be held
  // back on this way in as well.
  model.session().toggle("/h/keep");
  EXPECT_EQ(model.session().selection(), (std::set<std::string>{"/h/b", "/h/c"})) << "the keep is never ticked";
  EXPECT_TRUE(model.canSelect(threeCopies.files[1], threeCopies));
  // Two ticked copies of 100 bytes each; the keep adds nothing.
  EXPECT_EQ(model.selectedBytes(), 200u);
}

TEST(DuplicatesReviewModelTest, SelectAllTicksTheExtraCopiesAndSkipsSharedAndProtectedOnes) {
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::processPaths()), workers};
  const DuplicateGroup group{
      "g", 100, {copy("/h/keep"), copy("/h/b"), copy("/h/c"), copy("/h/d", 100, {"/h/e"}), copy("/h/p")}, "/h/keep"};
  model.setReport(reportOf({group}));
  model.setProtection({{"/h/p", RefusalKind::gitWorkingTree}});
  // Of five files the keep, /h/d (it shares storage with /h/e) and the protected /h/p drop out,
  // which leaves two.
  EXPECT_EQ(model.selectablePaths(group), (std::vector<std::string>{"/h/b", "/h/c"}));
  model.setSelection(true, {group});
  EXPECT_EQ(model.session().selection(), (std::set<std::string>{"/h/b", "/h/c"}));
  EXPECT_EQ(model.tickState(model.selectablePaths(group)), TickState::all);
  // One of the two selectable paths stays ticked, so the state is neither all nor none.
  model.session().toggle("/h/b");
  EXPECT_EQ(model.tickState(model.selectablePaths(group)), TickState::some);
  model.setSelection(false, {group});
  EXPECT_TRUE(model.session().selection().empty());
  // The selection was emptied just above, so finding it still empty shows that ticking all did
  // nothing in the working stage.
  model.session().setStage(Stage::working);
  model.setSelection(true, {group});
  EXPECT_TRUE(model.session().selection().empty());
  EXPECT_FALSE(model.canSelect(group.files[3], group));
  EXPECT_FALSE(model.canSelect(group.files[4], group));
}

TEST(DuplicatesReviewModelTest, ANewReportCutsTicksAndAMoveCarriesItsIdentities) {
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::processPaths()), workers};
  model.setReport(reportOf({threeCopies}));
  model.session().toggle("/h/b");
  model.session().toggle("/h/c");
  // The new report no longer lists /h/c, so its tick goes, while /h/b is in both reports and keeps
  // its own.
  model.setReport(reportOf({DuplicateGroup{"g2", 100, {copy("/h/keep"), copy("/h/b")}, "/h/keep"}}));
  EXPECT_EQ(model.session().selection(), std::set<std::string>{"/h/b"});

  std::vector<std::map<std::string, VaultReviewSession::Expected>> moves;
  // Keeps a copy of each payload, so it can be checked after the signal has returned.
  QObject::connect(&model, &DuplicatesReviewModel::moveRequested, [&](auto ticked) { moves.push_back(ticked); });
  model.prepareMove();
  ASSERT_EQ(moves.size(), 1u);
  const auto& ticked = moves[0];
  ASSERT_EQ(ticked.size(), 1u);
  // Device 1, the inode hashed from the path, and the change time of 5 s and 6 ns, all as copy()
  // set them. The identity travels with the path.
  EXPECT_EQ(ticked.at("/h/b"), (VaultReviewSession::Expected{1, copy("/h/b").inode, std::make_pair(5, 6)}));

  model.setReport(std::nullopt);
  EXPECT_TRUE(model.session().selection().empty());
  // With nothing ticked no move is requested, so the list still holds the one from before.
  model.prepareMove();
  EXPECT_EQ(moves.size(), 1u);
}

TEST(DuplicatesReviewModelTest, AReviewOfAFolderRunsOnAWorkerAndLands) {
  test::TempTree tree;
  // Both files are written from this one string, so they are byte for byte equal and must form a
  // single group.
  const std::string data = test::patterned(2 * test::kMiB, 1);
  tree.file("pick/a", data);
  tree.file("pick/b", data);
  // Declared after the tree and before the model: destruction runs backwards, so the model goes
  // first, then the pool, and the folder being read goes last.
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::processPaths()), workers};
  model.reviewFolder(DuplicateScope{tree.path("pick") + "/", tree.root()});
  // The phase turns to running within the call itself, before the worker's result can be taken in.
  EXPECT_EQ(model.phase().kind, ReviewPhase::Kind::running);
  ASSERT_TRUE(test::waitUntil([&] { return model.phase().kind == ReviewPhase::Kind::done; }));
  ASSERT_TRUE(model.report());
  EXPECT_EQ(model.report()->groups.size(), 1u);
  // The scope was given with a trailing slash; the report carries the root without it.
  EXPECT_EQ(model.report()->scope.root, tree.path("pick"));
}

LargeOldItem item(std::string path, uint64_t bytes) {
  return LargeOldItem{std::move(path), bytes, LargeOldKind::video, false, {}, 3, 4};
}

TEST(LargeOldReviewModelTest, TicksFollowTheStageTheReportAndTheVault) {
  WorkerPool workers;
  LargeOldReviewModel model{test::processPaths(), vaultReviewProtection(test::processPaths()), workers};
  LargeOldReport report;
  report.items = {item("/h/a.mov", 10), item("/h/b.mov", 20), item("/h/c.mov", 30)};
  model.setReport(report);
  model.setProtection({{"/h/c.mov", Refusal(ProtectionReason::personalPlace)}});
  const std::vector<std::string> paths = model.selectablePaths(report.items);
  EXPECT_EQ(paths, (std::vector<std::string>{"/h/a.mov", "/h/b.mov"}));
  model.setTicked(true, paths);
  EXPECT_EQ(model.selectedBytes(), 30u);
  EXPECT_EQ(model.tickState(paths), TickState::all);
  model.session().setStage(Stage::planning);
  // Unticking is held back in planning just as ticking is, so both paths stay ticked.
  model.setTicked(false, paths);
  EXPECT_EQ(model.tickState(paths), TickState::all);
  model.session().setStage(Stage::browsing);

  // Changes only the test's own report; the model drops the tick on /h/a.mov when it is handed the
  // shorter one.
  report.items.erase(report.items.begin());
  model.setReport(report);
  EXPECT_EQ(model.session().selection(), std::set<std::string>{"/h/b.mov"});
  std::vector<std::map<std::string, VaultReviewSession::Expected>> moves;
  QObject::connect(&model, &LargeOldReviewModel::moveRequested, [&](auto ticked) { moves.push_back(ticked); });
  model.prepareMove();
  ASSERT_EQ(moves.size(), 1u);
  const auto& ticked = moves[0];
  // The 3 and 4 set by item() come back as the identity, and this model gives no change time.
  EXPECT_EQ(ticked.at("/h/b.mov"), (VaultReviewSession::Expected{3, 4, std::nullopt}));
}

}  // namespace
}  // namespace bm
