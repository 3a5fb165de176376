/*
 * Follows folder reviews through AIReviewModel: a folder is measured, a fake claude is asked about
 * it, its answer is checked, and the outcome is kept as one state per root path. Tests set a tree
 * in measuring_ and can hold it there, which freezes a review while it is running; waitUntil then
 * waits for the state to change. Ticks are kept as "root#entryID", so the same entry id in two
 * folders stays apart. The second fixture covers the run that follows a scan, where several big
 * folders are reviewed in turn under a limit of three.
 */
#include <gtest/gtest.h>

#include "ReviewModelFixture.h"
#include "base/HomePath.h"
#include "support/SignalCounter.h"

namespace bm {
namespace {

using test::kGiB;
using test::kMiB;
using test::projectTree;
using test::reviewFile;
using test::reviewFolder;
using test::SignalCounter;
using test::spaceFolder;
using test::suggest;
using test::waitUntil;
using Kind = AIReviewState::Kind;
using Ids = std::set<std::string>;

const std::string P = "/r/Projects";
const std::string Q = "/r/Games";

class AIReviewModelTest : public test::ReviewModelFixture {
 protected:
  // Reviews a folder that measuring does not know.
  bool failedToMeasure(const std::string& root) {
    model().reviewFolder(root, DistributionMode::direct);
    // The state can be dereferenced at once because reviewFolder enters the folder as running
    // before it returns.
    return waitUntil([&] { return model().state(root)->kind == Kind::failed; });
  }
};

TEST_F(AIReviewModelTest, TheModeIsStoredAndEveryChangeCounted) {
  AIReviewModel& m = model();
  EXPECT_EQ(m.mode(), std::nullopt);
  // Three calls to setMode follow, and each must raise the signal, even the second one, which
  // stores the same value again.
  SignalCounter revisions(&m, &AIReviewModel::modeRevisionChanged);
  m.setMode(AIReviewMode::automatic);
  EXPECT_EQ(preferences_.stringValue(AIReviewModel::modeKey), "automatic");
  EXPECT_EQ(m.mode(), AIReviewMode::automatic);
  m.setMode(AIReviewMode::automatic);
  EXPECT_EQ(m.modeRevision(), 2) << "every call counts";
  m.setMode(std::nullopt);
  EXPECT_FALSE(preferences_.contains(AIReviewModel::modeKey));
  EXPECT_EQ(m.mode(), std::nullopt);
  EXPECT_EQ(revisions.count(), 3);
  // Written straight into the store, past setMode. The stored word is "automatic", so a capital
  // letter makes it no choice at all.
  preferences_.setString(AIReviewModel::modeKey, "Automatic");
  EXPECT_EQ(m.mode(), std::nullopt) << "only the exact text counts";

  AIReviewModel::Environment memoryOnly = environment();
  // Without a store the mode has nowhere to live: setMode still counts the call, but the mode
  // reads back as unset.
  memoryOnly.defaults = nullptr;
  AIReviewModel unstored(memoryOnly);
  unstored.setMode(AIReviewMode::onRequest);
  EXPECT_EQ(unstored.mode(), std::nullopt);
  EXPECT_EQ(unstored.modeRevision(), 1);
}

TEST_F(AIReviewModelTest, NothingRunsWithoutAnAssistant) {
  // With no assistant chosen, both ways in must do nothing: the request for one folder and the run
  // after a scan, even in the automatic mode. The zero calls at the end show that the folder is
  // not even measured.
  center_->chooseProvider(std::nullopt);
  measuring_.set(P, projectTree(P));
  model().setMode(AIReviewMode::automatic);
  model().reviewFolder(P, DistributionMode::direct);
  model().reviewBigFoldersAfterScan(spaceFolder("/home/ana", 0, {spaceFolder("/home/ana/Big", 9 * kGiB)}),
                                    DistributionMode::direct);
  EXPECT_TRUE(model().states().empty());
  EXPECT_FALSE(model().isAutomaticRunning());
  EXPECT_EQ(measuring_.calls(P), 0);
}

TEST_F(AIReviewModelTest, AReviewKeepsOnlyWhatItsOwnChecksPass) {
  // e1 quotes a size nobody measured: the whole suggestion is refused.
  answer({suggest("e1", "Frees 37.5 GB at once."), suggest("e2", "Build output of 1.0 GB.")},
         {{{"id", "e3"}, {"reason", "Used daily."}}});
  SignalCounter states(&model(), &AIReviewModel::statesChanged);
  measuring_.set(P, projectTree(P));
  // The trailing slash must not lead to a second key; everything below looks the folder up without
  // it.
  model().reviewFolder(P + "/", DistributionMode::direct);
  ASSERT_TRUE(model().state(P)) << "keyed by the path as it is measured";
  EXPECT_EQ(model().state(P)->kind, Kind::running);
  // A running review has a state but no result yet, so callers have to allow for an empty one.
  EXPECT_EQ(model().result(P), std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return model().state(P)->kind != Kind::running; }));
  ASSERT_EQ(model().state(P)->kind, Kind::done) << model().state(P)->message;
  EXPECT_EQ(states.count(), 2) << "running, then one publish";

  const AIFolderResult result = *model().result(P);
  EXPECT_EQ(result.root, P);
  EXPECT_EQ(result.rootBytes, 3 * kGiB);
  EXPECT_EQ(result.provider, IntelligenceProvider::claudeCode);
  ASSERT_EQ(result.suggestions.size(), 1u);
  EXPECT_EQ(result.suggestions[0].entryID, "e2");
  EXPECT_EQ(result.suggestions[0].paths, std::vector<std::string>{P + "/build"});
  // The figure comes from the vault's plan and not from the folder tree, where build has 1 GiB.
  EXPECT_EQ(result.suggestions[0].bytes, 1000u) << "as the vault measured it";
  // Kept entries are named relative to the root, while suggestions carry full paths.
  EXPECT_EQ(result.kept, (std::vector<KeptEntry>{{"build/x.o", "Used daily.", kGiB}}));
  EXPECT_NE(result.sentFacts.find("\"folder\": \"/r/Projects\""), std::string::npos);
  // Only the surviving suggestion was planned: the refused e1 was dropped before the vault was
  // asked about its path.
  EXPECT_EQ(plans(), (std::vector<std::vector<std::string>>{{P + "/build"}}));
  EXPECT_EQ(model().results().size(), 1u);
}

TEST_F(AIReviewModelTest, AFolderWithNothingBigEndsWithoutAsking) {
  // Two files of 1 MiB leave nothing worth asking about. The review still ends as done with an
  // empty result, not as failed, and no assistant program runs.
  ASSERT_TRUE(reviewed(P, reviewFolder(P, {reviewFile(P + "/a.txt", kMiB), reviewFile(P + "/b.txt", kMiB)})));
  EXPECT_EQ(model().state(P)->kind, Kind::done);
  EXPECT_TRUE(model().result(P)->suggestions.empty());
  EXPECT_TRUE(model().result(P)->kept.empty());
  EXPECT_EQ(taskRuns(), 0u);
}

TEST_F(AIReviewModelTest, FailuresAreShownInTheUsersWords) {
  // The first of three stages that can fail: measuring, reading the answer, and checking it
  // against the vault. Each ends in the failed state with a message.
  ASSERT_TRUE(failedToMeasure("/r/Missing"));
  EXPECT_EQ(*model().state("/r/Missing"), AIReviewState::failed("Expected a non-symlink directory: /r/Missing"));

  // The program runs but prints something that is no report. Only the presence of a message is
  // checked, not its wording, and no result may appear.
  fakes_.behave("claude", test::claudeBehaviour("not a report"));
  ASSERT_TRUE(reviewed(P, projectTree(P)));
  EXPECT_EQ(model().state(P)->kind, Kind::failed);
  EXPECT_FALSE(model().state(P)->message.empty());
  EXPECT_EQ(model().result(P), std::nullopt);

  // Checking the answer against the vault fails: the review ends, failed,
  // and the folder can be reviewed again.
  answer({suggest("e1")});
  planFails_ = true;
  ASSERT_TRUE(reviewed(P, projectTree(P)));
  EXPECT_EQ(*model().state(P), AIReviewState::failed("The Trash could not be read."));
  planFails_ = false;
  // The same tree and answer as before; only the plan works now, so the earlier failure must leave
  // nothing behind that blocks the folder.
  ASSERT_TRUE(reviewed(P, projectTree(P)));
  EXPECT_EQ(model().state(P)->kind, Kind::done);
}

TEST_F(AIReviewModelTest, OneReviewPerFolderAtATime) {
  measuring_.set(P, projectTree(P));
  // The hold keeps the first review inside measuring, so the second request surely arrives while
  // it is under way.
  measuring_.hold(P);
  model().reviewFolder(P, DistributionMode::direct);
  ASSERT_TRUE(waitUntil([&] { return measuring_.inside() == 1; }));
  model().reviewFolder(P, DistributionMode::direct);
  measuring_.release(P);
  ASSERT_TRUE(waitUntil([&] { return model().state(P)->kind == Kind::done; }));
  EXPECT_EQ(measuring_.calls(P), 1);
  // The count goes to 2 only because the first review is over; the request made during it added
  // nothing.
  ASSERT_TRUE(reviewed(P, projectTree(P)));
  EXPECT_EQ(measuring_.calls(P), 2) << "a finished folder can be reviewed again";
}

TEST_F(AIReviewModelTest, NoMoreThanThreeReviewsAtOnce) {
  std::vector<std::string> roots;
  for (int i = 0; i < 5; ++i) {
    roots.push_back("/r/f" + std::to_string(i));
    measuring_.set(roots.back(), projectTree(roots.back()));
    // All five are held before they are asked for, so none can finish and make room before the
    // limit is seen.
    measuring_.hold(roots.back());
    model().reviewFolder(roots.back(), DistributionMode::direct);
  }
  for (const std::string& root : roots) EXPECT_EQ(model().state(root)->kind, Kind::running) << "waiting shows running";
  ASSERT_TRUE(waitUntil([&] { return measuring_.inside() == 3; }));
  // Counts the reviews that hold a place, 3, and not the 5 folders shown as running.
  EXPECT_EQ(model().activeReviews(), 3);
  measuring_.releaseAll();
  ASSERT_TRUE(waitUntil([&] {
    return std::all_of(roots.begin(), roots.end(), [&](auto& r) { return model().state(r)->kind == Kind::done; });
  }));
  // The highest number ever inside at once. The wait above proves that three got in; this proves
  // that a fourth never joined them, also while the others were finishing.
  EXPECT_EQ(measuring_.most(), 3);
  EXPECT_EQ(model().activeReviews(), 0);
  // Two suggestions for each of the five folders.
  EXPECT_EQ(model().allSuggestions().size(), 10u);
}

TEST_F(AIReviewModelTest, OnlyMovableSuggestionsAreTicked) {
  // The vault refuses old.iso under P only, so P has one blocked and one movable suggestion while
  // Q has two movable ones.
  refused_ = {P + "/old.iso"};
  ASSERT_TRUE(reviewed(P, projectTree(P)));
  ASSERT_TRUE(reviewed(Q, projectTree(Q)));
  AIReviewModel& m = model();
  const VerifiedSuggestion& blocked = suggestionOf(P, "e1");
  ASSERT_EQ(blocked.blocked, RefusalKind::gitWorkingTree);
  EXPECT_EQ(m.result(P)->suggestions.back().entryID, "e1") << "blocked ones come last";

  SignalCounter selection(&m, &AIReviewModel::selectionChanged);
  // A blocked suggestion cannot be ticked, and since nothing changes there is no signal either.
  m.toggleSuggestion(blocked);
  EXPECT_TRUE(m.selection().empty());
  EXPECT_EQ(selection.count(), 0);
  EXPECT_EQ(m.selectionState(P), AITickState::none);

  m.toggleSuggestion(suggestionOf(P, "e2"));
  EXPECT_EQ(m.selection(), Ids{P + "#e2"});
  EXPECT_EQ(m.selectionState(P), AITickState::all) << "its one movable suggestion";
  // One of three movable suggestions over both folders is ticked. Without an argument the state
  // covers all folders, with a root only that one.
  EXPECT_EQ(m.selectionState(), AITickState::some);
  m.setAllSelected(true);
  EXPECT_EQ(m.selection(), (Ids{P + "#e2", Q + "#e1", Q + "#e2"}));
  EXPECT_EQ(m.selectionState(), AITickState::all);
  // Three ticked suggestions at the vault's 1000 bytes each. The blocked one counts neither here
  // nor in the movable total.
  EXPECT_EQ(m.selectedBytes(), 3000u);
  EXPECT_EQ(m.movableBytes(), 3000u);
  EXPECT_EQ(m.suggestedPaths(), (std::set<std::string>{P + "/build", Q + "/old.iso", Q + "/build"}));
  // Limited to Q: the tick in P has to stay.
  m.setAllSelected(false, Q);
  EXPECT_EQ(m.selectionState(Q), AITickState::none);
  EXPECT_EQ(m.selectedPaths(), std::vector<std::string>{P + "/build"});
  const int before = selection.count();
  m.setAllSelected(true, "/r/Nowhere");
  EXPECT_EQ(selection.count(), before + 1) << "notified even with nothing to tick";
  m.toggleSuggestion(suggestionOf(P, "e2"));
  m.toggleSuggestion(suggestionOf(P, "e2"));
  EXPECT_EQ(m.selection(), Ids{P + "#e2"}) << "ticking twice leaves it as it was";
}

TEST_F(AIReviewModelTest, AMoveOfNestedReviewsAsksForEachPathOnce) {
  const std::string inner = P + "/build";
  ASSERT_TRUE(reviewed(P, projectTree(P)));
  // Reviews a folder inside one already reviewed, so build/x.o is reachable twice: through P's
  // suggestion for build and through the inner review's own e1.
  ASSERT_TRUE(reviewed(inner, reviewFolder(inner, {reviewFile(inner + "/x.o", kGiB)})));
  model().setAllSelected(true);
  // All three ticks stay in the selection. Only the list of paths to move is reduced, since a path
  // whose folder moves too would be gone by its turn.
  ASSERT_EQ(model().selection(), (Ids{P + "#e1", P + "#e2", inner + "#e1"}));
  EXPECT_EQ(model().selectedPaths(), (std::vector<std::string>{P + "/old.iso", P + "/build"}))
      << "build/x.o lies inside build";
}

TEST_F(AIReviewModelTest, TicksSurviveARefreshOnlyOnTheSamePath) {
  ASSERT_TRUE(reviewed(P, projectTree(P)));
  ASSERT_TRUE(reviewed(Q, projectTree(Q)));
  model().toggleSuggestion(suggestionOf(P, "e1"));
  model().toggleSuggestion(suggestionOf(Q, "e1"));

  // P again: its e1 now names another file.
  measuring_.set(P, reviewFolder(P, {reviewFile(P + "/newer.iso", 3 * kGiB), reviewFile(P + "/old.iso", 2 * kGiB)}));
  // Held so that the selection can be looked at between the start of the new review and its
  // result.
  measuring_.hold(P);
  model().reviewFolder(P, DistributionMode::direct);
  EXPECT_EQ(model().selection(), Ids{Q + "#e1"}) << "the folder's ticks go when its review starts";
  measuring_.release(P);
  ASSERT_TRUE(waitUntil([&] { return model().state(P)->kind == Kind::done; }));
  EXPECT_EQ(suggestionOf(P, "e1").paths, std::vector<std::string>{P + "/newer.iso"});
  // Checked again after the result landed: the finished review must not bring the old tick back.
  // Q's tick is untouched by all of this.
  EXPECT_EQ(model().selection(), Ids{Q + "#e1"});
  EXPECT_EQ(model().selectionState(P), AITickState::none);
}

TEST_F(AIReviewModelTest, MovedPathsLeaveTheResults) {
  ASSERT_TRUE(reviewed(P, projectTree(P)));
  ASSERT_TRUE(reviewed(Q, projectTree(Q)));
  // A failed folder has no result to take paths from. It is here to show that dropping paths
  // passes over it and leaves its state as it was.
  ASSERT_TRUE(failedToMeasure("/r/Failed"));
  model().setAllSelected(true);
  SignalCounter states(&model(), &AIReviewModel::statesChanged);
  model().dropMovedPaths({});
  EXPECT_EQ(states.count(), 2) << "once per done folder, changed or not";
  EXPECT_EQ(model().allSuggestions().size(), 4u);

  model().dropMovedPaths({P + "/old.iso", "/r"});  // "/r" holds every path...
  EXPECT_TRUE(model().allSuggestions().empty()) << "...so everything inside it went too";
  EXPECT_TRUE(model().selection().empty());

  // The drop of "/r" emptied P's result, so P needs a new review before one single path can be
  // taken out of it.
  ASSERT_TRUE(reviewed(P, projectTree(P)));
  model().setAllSelected(true);
  model().dropMovedPaths({P + "/old.iso"});
  // The tick of e1 goes together with its suggestion; e2 keeps its own.
  EXPECT_EQ(model().selection(), Ids{P + "#e2"});
  EXPECT_EQ(model().state("/r/Failed")->kind, Kind::failed);
}

TEST_F(AIReviewModelTest, ConfirmationLinesAccountForEveryItem) {
  std::vector<InventoryNode> logs;
  // More than a thousand files, so that the line has to group the digits, and all in one folder,
  // so that one suggestion covers them.
  for (int i = 0; i < 1204; ++i) logs.push_back(reviewFile(P + "/logs/r" + std::to_string(i) + ".log", kMiB));
  answer({suggest("e2")});
  ASSERT_TRUE(reviewed(P, reviewFolder(P, {reviewFolder(P + "/logs", logs)})));
  ASSERT_EQ(model().allSuggestions().size(), 1u) << model().state(P)->message;
  EXPECT_EQ(model().confirmTrashItems({}), std::nullopt) << "nothing ticked";
  model().setAllSelected(true);
  std::vector<VaultPlanItem> candidates;
  // One plan item for each path: the single suggestion stands for 1,204 of them. At 2 bytes each
  // they add up to the 2408 expected below.
  for (const std::string& path : model().selectedPaths()) {
    VaultPlanItem item;
    item.requestedPath = path;
    item.physicalBytes = 2;
    candidates.push_back(item);
  }
  const auto lines = model().confirmTrashItems(candidates);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 1u);
  // The assistant's title and where it lies.
  EXPECT_EQ((*lines)[0].name, "Old e2 \u00b7 1,204 files in " + abbreviatedHomePath(P + "/logs", model().home()));
  EXPECT_EQ((*lines)[0].bytes, 2408u);
  // One stray item makes the whole confirmation fail; it is not left out quietly, as the user
  // would then confirm fewer items than are moved.
  candidates.push_back(candidates.back());
  candidates.back().requestedPath = "/elsewhere";
  EXPECT_EQ(model().confirmTrashItems(candidates), std::nullopt) << "an item no suggestion accounts for";
  // With a single item left, the line names that file and drops the count.
  EXPECT_EQ(model().confirmTrashItems({candidates.front()})->front().name,
            "Old e2 \u00b7 " + abbreviatedHomePath(candidates.front().requestedPath, model().home()));

  EXPECT_EQ(model().confirmationNote(),
            "Suggested by Claude Code, checked by Brindlemoor, ticked by you. Each file is checked again as it "
            "moves, and everything can go back from Activity.");
  // The name comes from the current choice, so a note made after the assistant was switched off
  // falls back to a general wording.
  center_->chooseProvider(std::nullopt);
  EXPECT_TRUE(model().confirmationNote().starts_with("Suggested by your assistant, checked"));
}

TEST_F(AIReviewModelTest, TheCatalogueIndexIsBuiltOncePerDistribution) {
  model().catalogIndex(DistributionMode::direct);
  model().catalogIndex(DistributionMode::direct);
  EXPECT_EQ(catalogueBuilds_, 1);
  model().catalogIndex(DistributionMode::flatpak);
  // The third build shows that one index is kept, for the distribution asked for last: going back
  // to direct builds it again.
  model().catalogIndex(DistributionMode::direct);
  EXPECT_EQ(catalogueBuilds_, 3);
}

// The home folder with `count` big folders, the largest first: H/f0 of
// 20 kGiB, H/f1 of 19 kGiB...
SpaceNode bigFolders(int count) {
  std::vector<SpaceNode> children;
  for (int i = 0; i < count; ++i) children.push_back(spaceFolder("/home/ana/f" + std::to_string(i), (20 - i) * kGiB));
  return spaceFolder("/home/ana", kGiB, children);
}

// Starts each test in the automatic mode with seven folders ready to be measured and all of them
// held. A review of one of them cannot end until the test releases it, which lets a test look at
// the run halfway.
class AutomaticReviewTest : public test::ReviewModelFixture {
 protected:
  void SetUp() override {
    model().setMode(AIReviewMode::automatic);
    for (int i = 0; i < 7; ++i) {
      const std::string root = folder(i);
      measuring_.set(root, projectTree(root));
      measuring_.hold(root);
    }
  }
  // Has to spell the same paths as bigFolders(), since trees and holds are looked up by path.
  static std::string folder(int i) { return "/home/ana/f" + std::to_string(i); }
  // A set, because the threads may reach the hold in any order.
  std::set<std::string> waiting() {
    auto list = measuring_.waiting();
    return {list.begin(), list.end()};
  }
};

TEST_F(AutomaticReviewTest, OnlyInTheAutomaticMode) {
  // The second value is an empty optional: a user who has not chosen a mode gets no automatic run
  // either.
  for (auto mode : {std::optional(AIReviewMode::onRequest), std::optional<AIReviewMode>()}) {
    model().setMode(mode);
    model().reviewBigFoldersAfterScan(bigFolders(7), DistributionMode::direct);
    EXPECT_TRUE(model().states().empty());
    EXPECT_EQ(model().automaticTotal(), 0);
  }
  model().setMode(AIReviewMode::automatic);
  SignalCounter running(&model(), &AIReviewModel::isAutomaticRunningChanged);
  model().reviewBigFoldersAfterScan(bigFolders(0), DistributionMode::direct);
  EXPECT_EQ(model().automaticTotal(), 0);
  EXPECT_EQ(model().automaticDone(), 0);
  // A scan without big folders counts as a finished run of zero, so it gets an end time although
  // the running flag never changed.
  EXPECT_TRUE(model().automaticFinishedAt());
  EXPECT_EQ(running.count(), 0);
}

TEST_F(AutomaticReviewTest, ThreeAtATimeLargestFirst) {
  model().reviewBigFoldersAfterScan(bigFolders(7), DistributionMode::direct);
  EXPECT_TRUE(model().isAutomaticRunning());
  EXPECT_EQ(model().automaticTotal(), 7);
  ASSERT_TRUE(waitUntil([&] { return waiting().size() == 3; }));
  // The three largest, 20, 19 and 18 GiB, go first. Which of them arrives first is left open.
  EXPECT_EQ(waiting(), (std::set<std::string>{folder(0), folder(1), folder(2)}));
  model().reviewBigFoldersAfterScan(bigFolders(7), DistributionMode::direct);  // already running: nothing
  measuring_.releaseAll();
  ASSERT_TRUE(waitUntil([&] { return !model().isAutomaticRunning(); }));
  EXPECT_EQ(model().automaticDone(), 7);
  EXPECT_EQ(measuring_.most(), 3);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(model().state(folder(i))->kind, Kind::done);
  EXPECT_TRUE(model().automaticFinishedAt());
}

TEST_F(AutomaticReviewTest, AStopStartsNoFurtherFolder) {
  model().reviewBigFoldersAfterScan(bigFolders(7), DistributionMode::direct);
  ASSERT_TRUE(waitUntil([&] { return waiting().size() == 3; }));
  // Letting two go makes room for f3 and f4. The run then stands at two done, f2 to f4 inside, and
  // f5 and f6 not begun.
  measuring_.release(folder(0));
  measuring_.release(folder(1));
  ASSERT_TRUE(waitUntil([&] { return model().automaticDone() == 2 && waiting().size() == 3; }));
  model().cancelAutomaticReview();
  EXPECT_FALSE(model().isAutomaticRunning());
  // The flag is already off, but the three folders are still held in measuring; they have to be
  // let go before they can end.
  measuring_.releaseAll();
  // Two finished and three cancelled make five: a cancelled folder counts as done, one that never
  // began does not.
  ASSERT_TRUE(waitUntil([&] { return model().automaticDone() == 5; })) << model().automaticDone();
  for (int i = 2; i < 5; ++i)
    EXPECT_EQ(model().state(folder(i)), AIReviewState::failed("Cancelled.")) << "its call was stopped";
  // No state at all, not even a failed one, for folders the run did not get to. The total stays at
  // 7 all the same.
  EXPECT_EQ(model().state(folder(5)), std::nullopt);
  EXPECT_EQ(model().state(folder(6)), std::nullopt);
  EXPECT_EQ(model().automaticTotal(), 7);
  EXPECT_FALSE(model().isAutomaticRunning());
}

TEST_F(AutomaticReviewTest, AFolderUnderWayIsLeftToItsReview) {
  // Started by hand and held, so the automatic run meets a folder that is already being reviewed.
  // It counts that folder as done without measuring it a second time.
  model().reviewFolder(folder(0), DistributionMode::direct);
  model().reviewBigFoldersAfterScan(bigFolders(2), DistributionMode::direct);
  measuring_.releaseAll();
  ASSERT_TRUE(waitUntil([&] { return !model().isAutomaticRunning(); }));
  EXPECT_EQ(measuring_.calls(folder(0)), 1);
  EXPECT_EQ(model().automaticDone(), 2);
  // The automatic run does not wait for the review started by hand, so that one may still be going
  // when the run ends.
  ASSERT_TRUE(waitUntil([&] { return model().state(folder(0))->kind == Kind::done; }));
}

}  // namespace
}  // namespace bm
