#include <gtest/gtest.h>

#include "../../model/ScanModelHarness.h"
#include "ReviewModelFixture.h"
#include "fs/ProtectedPlaces.h"
#include "model/FixtureHome.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

using test::kGiB;
using test::kMiB;
using test::reviewFile;
using test::reviewFolder;
using test::suggest;
using test::waitUntil;

bool exists(const std::string& path) {
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The review's ticked suggestions go the way of every free choice of the
// user: planned and checked by the vault, confirmed, moved one by one into
// the Trash with a journal entry, and back with Put Back.
class ReviewMoveTest : public test::ReviewModelFixture {
 protected:
  test::ScanModelHarness scan_;

  AIReviewModel::Environment movingEnvironment() {
    AIReviewModel::Environment env = environment();
    env.paths = test::pathsOf(scan_.home);
    env.plan = [](const std::vector<std::string>& paths) {
      std::vector<std::string> roots;
      for (const std::string& root : systemFolders())
        if (!pathIsWithin(test::fixtureHome(), root)) roots.push_back(root);
      return VaultPolicy(test::fixtureHomePaths(), roots, VCSIgnoreCheck::live())
          .makePlan(paths, {test::fixtureHome()}, {});
    };
    return env;
  }
};

TEST_F(ReviewMoveTest, TickedSuggestionsMoveThroughTheVaultAndComeBack) {
  const std::string projects = scan_.path("Projects");
  const std::string iso = scan_.file("Projects/old.iso", 2 * kMiB);
  const std::string object = scan_.file("Projects/build/x.o", kMiB);
  const std::string tracked = scan_.file("Projects/repo/data.bin", kMiB);
  std::filesystem::create_directories(projects + "/repo/.git");
  // The walk's view of the folder, scaled up past the review's floor.
  measuring_.set(projects, reviewFolder(projects, {reviewFile(iso, 3 * kGiB),
                                                   reviewFolder(projects + "/build", {reviewFile(object, 2 * kGiB)}),
                                                   reviewFolder(projects + "/repo", {reviewFile(tracked, kGiB)})}));
  answer({suggest("e1"), suggest("e2"), suggest("e3")});
  model_ = std::make_unique<AIReviewModel>(movingEnvironment());
  AIReviewModel& review = *model_;
  review.reviewFolder(projects, DistributionMode::direct);
  ASSERT_TRUE(waitUntil([&] { return review.state(projects)->kind != AIReviewState::Kind::running; }));
  ASSERT_EQ(review.state(projects)->kind, AIReviewState::Kind::done) << review.state(projects)->message;
  ASSERT_EQ(review.allSuggestions().size(), 3u);

  // The working tree is refused by the vault: shown, never ticked.
  const VerifiedSuggestion& blocked = suggestionOf(projects, "e3");
  ASSERT_TRUE(blocked.blocked);
  review.toggleSuggestion(blocked);
  EXPECT_TRUE(review.selection().empty());
  review.setAllSelected(true);
  EXPECT_EQ(review.selection(), (std::set<std::string>{projects + "#e1", projects + "#e2"}));
  const std::vector<std::string> paths = review.selectedPaths();
  EXPECT_EQ(paths, (std::vector<std::string>{iso, projects + "/build"}));

  ScanModel& scan = *scan_.model;
  review.setMoveInProgress(true);
  scan.planReclaim(paths, "Assistant suggestions", std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return scan.stage() == ScanStage::confirming; }));
  const auto lines = review.confirmTrashItems(scan.confirmItems());
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->size(), 2u);
  scan.confirmReclaim("Assistant suggestions");
  ASSERT_TRUE(waitUntil([&] { return scan.stage() == ScanStage::result; }));
  EXPECT_FALSE(exists(iso));
  EXPECT_FALSE(exists(object));
  EXPECT_TRUE(exists(tracked)) << "a blocked suggestion never moves";
  ASSERT_EQ(scan_.journal.entries().size(), 1u);
  EXPECT_EQ(scan_.journal.entries().front().items.size(), 2u);

  review.dropMovedPaths(scan.lastMovedPaths());
  ASSERT_EQ(review.allSuggestions().size(), 1u);
  EXPECT_EQ(review.allSuggestions().front().entryID, "e3");
  EXPECT_TRUE(review.selection().empty());

  scan.putBack();
  ASSERT_TRUE(waitUntil([&] { return !scan.isPuttingBack() && exists(iso); }));
  EXPECT_TRUE(exists(object));
  review.resetMoveState();
  EXPECT_FALSE(review.moveInProgress());
}

// A suggestion a move took is not offered while its paths are in the Trash;
// once Put Back brought them all home it is offered again, unticked, where
// it stood. Emptying the Trash, or a new review, ends that.
TEST_F(ReviewMoveTest, ASuggestionComesBackWithWhatItMoved) {
  const std::string projects = scan_.path("Projects");
  const std::string iso = scan_.file("Projects/old.iso", 2 * kMiB);
  const std::string object = scan_.file("Projects/build/x.o", kMiB);
  measuring_.set(projects, reviewFolder(projects, {reviewFile(iso, 3 * kGiB),
                                                   reviewFolder(projects + "/build", {reviewFile(object, 2 * kGiB)})}));
  answer({suggest("e1"), suggest("e2")});
  model_ = std::make_unique<AIReviewModel>(movingEnvironment());
  AIReviewModel& review = *model_;
  review.reviewFolder(projects, DistributionMode::direct);
  ASSERT_TRUE(waitUntil([&] { return review.state(projects)->kind != AIReviewState::Kind::running; }));
  ASSERT_EQ(review.state(projects)->kind, AIReviewState::Kind::done) << review.state(projects)->message;
  const std::vector<VerifiedSuggestion> offered = review.result(projects)->suggestions;
  ASSERT_EQ(offered.size(), 2u);

  auto move = [&](const std::vector<std::string>& paths) {
    ScanModel& scan = *scan_.model;
    scan.planReclaim(paths, "Assistant suggestions", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return scan.stage() == ScanStage::confirming; }));
    scan.confirmReclaim("Assistant suggestions");
    ASSERT_TRUE(waitUntil([&] { return scan.stage() == ScanStage::result; }));
    review.dropMovedPaths(scan.lastMovedPaths());
  };
  auto putBack = [&] {
    ScanModel& scan = *scan_.model;
    scan.putBack();
    ASSERT_TRUE(waitUntil([&] { return !scan.isPuttingBack(); }));
    scan.returnToBrowsing();
  };

  // Moved and still in the Trash: not offered, whatever the journal says
  // of other moves.
  review.setAllSelected(true);
  move(review.selectedPaths());
  ASSERT_TRUE(review.result(projects)->suggestions.empty());
  review.offerAgainWhatCameBack(scan_.journal.entries());
  EXPECT_TRUE(review.result(projects)->suggestions.empty());

  // Back home: offered again, in their old order, nothing ticked.
  putBack();
  ASSERT_TRUE(exists(iso));
  review.offerAgainWhatCameBack(scan_.journal.entries());
  EXPECT_EQ(review.result(projects)->suggestions, offered);
  EXPECT_TRUE(review.selection().empty());
  review.offerAgainWhatCameBack(scan_.journal.entries());  // nothing twice
  EXPECT_EQ(review.result(projects)->suggestions, offered);

  // Moved again, and the Trash emptied of it: gone for good.
  review.toggleSuggestion(offered.front());
  move(review.selectedPaths());
  ASSERT_EQ(review.result(projects)->suggestions.size(), 1u);
  std::vector<JournalEntry> emptied = scan_.journal.entries();
  for (TrashedItem& item : emptied.front().items) item.emptied = true;
  review.offerAgainWhatCameBack(emptied);
  EXPECT_EQ(review.result(projects)->suggestions.size(), 1u);
  // A new review's answer is the folder's list; the old one's moves are
  // not brought into it.
  review.reviewFolder(projects, DistributionMode::direct);
  ASSERT_TRUE(waitUntil([&] { return review.state(projects)->kind != AIReviewState::Kind::running; }));
  const std::vector<VerifiedSuggestion> answered = review.result(projects)->suggestions;
  putBack();
  review.offerAgainWhatCameBack(scan_.journal.entries());
  EXPECT_EQ(review.result(projects)->suggestions, answered);
}

}  // namespace
}  // namespace bm
