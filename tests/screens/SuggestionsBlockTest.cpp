/*
 * Drives the suggestions block from listing reviewed folders to moving ticked ones to the Trash
 * and putting them back. Finished reviews are placed straight into the review model, which holds
 * the ticks and the flag that a move is under way. startSuggestionsMove() hands the ticked paths
 * to the scan model, which goes through planning, confirming and result before it returns to
 * browsing. The block's status depends on both: the stage of the scan model and whether the
 * reclaim it runs is the suggestions' own. The tests wait for the stages that background work
 * reaches and confirm the move themselves.
 */
#include <gtest/gtest.h>

#include <QThreadPool>
#include <filesystem>

#include "../assistant/FakeAssistants.h"
#include "../assistant/ReviewFixtures.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/ByteFormat.h"
#include "base/CleanerError.h"
#include "kit/BMButton.h"
#include "model/ScanModelHarness.h"
#include "screens/assistant/AIReviewViews.h"
#include "screens/assistant/AISuggestionsBlock.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/home/PageNoticeText.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

using test::MiB;
using test::waitUntil;
using Kind = AISuggestionsMoveStatus::Kind;

// Byte texts count in powers of 1024, so 3 * kGiB prints as 3.0 GB.
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// With `blocked` set, the suggestion still gives its folder a card, but it cannot be moved and
// does not bring up the Tick all button.
VerifiedSuggestion suggestion(const std::string& root, const std::string& id, const std::string& relative,
                              std::optional<Refusal> blocked = std::nullopt) {
  return test::reviewSuggestion(root, id, relative, blocked);
}

// `kept` holds entries that are not suggested for moving; they are enough to give the folder a
// card without any suggestion.
AIFolderResult result(const std::string& root, std::vector<VerifiedSuggestion> suggestions,
                      std::vector<KeptEntry> kept = {}) {
  return test::reviewResult(root, std::move(suggestions), std::move(kept));
}

// Only 1 takes the singular, so 0 reads "0 folders". Item counts are grouped by thousands, as in
// 1,234.
TEST(SuggestionsBlockTextsTest, ReviewedCountsAndMovedLines) {
  EXPECT_EQ(assistantText::reviewedCount(0), "0 folders reviewed \u203a");
  EXPECT_EQ(assistantText::reviewedCount(1), "1 folder reviewed \u203a");
  EXPECT_EQ(assistantText::reviewedCount(12), "12 folders reviewed \u203a");
  EXPECT_EQ(assistantText::movedText(1, 2 * MiB), "1 item \u00b7 2.0 MB went to the Trash.");
  EXPECT_EQ(assistantText::movedText(1234, 3 * kGiB), "1,234 items \u00b7 3.0 GB went to the Trash.");
}

// The block over the real scan model of a fixture home (its vault, journal
// and work center), a review model shown finished results, and an assistant
// center whose programs are fakes.
class SuggestionsBlockTest : public testing::Test {
 protected:
  // Built in order of use: the review model keeps a pointer to the center, and the block is given
  // the scan model, the review model, the center and the work center. Both submit functions run
  // their work on pool_.
  SuggestionsBlockTest() {
    IntelligenceCenter::Environment environment;
    environment.context = fakes_.context();
    environment.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    center_ = std::make_unique<IntelligenceCenter>(environment);
    AIReviewModel::Environment review;
    review.center = center_.get();
    review.paths = test::pathsOf(h_.home);
    review.catalogue = [](DistributionMode) { return std::vector<Target>{}; };
    review.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    // Measuring throws, so a test that came to depend on it would get an error instead of a size
    // from the disk.
    review.measure = [](const std::string& path, auto, std::stop_token) -> InventoryNode {
      throw CleanerError::ioError("not measured in these tests: " + path);
    };
    reviews_ = std::make_unique<AIReviewModel>(review);
    block_ = std::make_unique<AISuggestionsBlock>(
        *h_.model, [this](BMSection section) { opened_.push_back(section); }, *reviews_, *center_, h_.workCenter);
  }
  ~SuggestionsBlockTest() override {
    // The block goes before the review model it was given. The wait comes while center_ and fakes_
    // still exist: members are destroyed in reverse order, so center_ would otherwise be gone
    // before pool_ had finished its work.
    block_.reset();
    reviews_.reset();
    pool_.waitForDone();
  }

  // One reviewed folder of the fixture home whose one suggestion is a real
  // file, ticked.
  void showTickedFile() {
    // The suggestion names the folder `build`, not the file in it, so the whole folder moves. It
    // has to exist on disk because the move checks its paths again. Ticking comes last, since
    // setAllSelected() needs the suggestion to be there.
    h_.file("Projects/build/out.bin", 2 * MiB);
    const std::string root = h_.path("Projects");
    reviews_->showForPreview(root, AIReviewState::done(result(root, {suggestion(root, "e1", "build")})));
    reviews_->setAllSelected(true);
  }

  Kind shown() const { return block_->shownStatus().kind; }

  // Declared first and so destroyed last, after everything that refers to its model and work
  // center.
  test::ScanModelHarness h_;
  test::FakeAssistants fakes_;
  QThreadPool pool_;
  std::unique_ptr<IntelligenceCenter> center_;
  std::unique_ptr<AIReviewModel> reviews_;
  std::unique_ptr<AISuggestionsBlock> block_;
  std::vector<BMSection> opened_;
};

TEST_F(SuggestionsBlockTest, HeaderListsTheResultsWithSomethingToShowAndTicksWhatCanMove) {
  EXPECT_EQ(block_->title(), "Suggested by Your assistant");
  EXPECT_EQ(block_->reviewedButton()->text(), "0 folders reviewed \u203a");
  EXPECT_TRUE(block_->tickAllButton()->isHidden());
  EXPECT_EQ(block_->cardCount(), 0);

  // Listed: all blocked with nothing kept, and kept only; not: empty.
  reviews_->showForPreview(
      "/srv/a", AIReviewState::done(result("/srv/a", {suggestion("/srv/a", "e1", "x", RefusalKind::gitWorkingTree)})));
  reviews_->showForPreview("/srv/b", AIReviewState::done(result("/srv/b", {}, {{"y", "Raw data.", kGiB}})));
  reviews_->showForPreview("/srv/c", AIReviewState::done(result("/srv/c", {})));
  EXPECT_EQ(block_->reviewedButton()->text(), "2 folders reviewed \u203a");
  EXPECT_EQ(block_->cardCount(), 2);
  EXPECT_TRUE(block_->tickAllButton()->isHidden()) << "nothing can move";

  // p and q are the movable suggestions and make up the 2.0 GB below; the 1 GiB that /srv/b keeps
  // is not part of it.
  reviews_->showForPreview(
      "/srv/d",
      AIReviewState::done(result("/srv/d", {suggestion("/srv/d", "e1", "p"), suggestion("/srv/d", "e2", "q")})));
  center_->setProvider(IntelligenceProvider::codex);
  EXPECT_EQ(block_->title(), "Suggested by Codex");
  EXPECT_FALSE(block_->tickAllButton()->isHidden());
  // Every movable suggestion's bytes, ticked or not.
  EXPECT_EQ(block_->tickAllButton()->text(), "Tick all \u00b7 2.0 GB");
  // The suggestion is built anew here and still ticks the one shown, so the model does not match
  // by object address.
  reviews_->toggleSuggestion(suggestion("/srv/d", "e1", "p"));
  EXPECT_EQ(reviews_->selectionState(), AITickState::some);
  EXPECT_EQ(block_->tickAllButton()->text(), "Tick all \u00b7 2.0 GB");
  // From a partial selection the button ticks the rest, and from a full one it clears everything,
  // so it takes two clicks to get from some to none.
  block_->tickAllButton()->click();
  EXPECT_EQ(reviews_->selectionState(), AITickState::all);
  EXPECT_EQ(block_->tickAllButton()->text(), "Untick all");
  EXPECT_EQ(block_->tickAllButton()->accessibleName(), "Untick all suggestions");
  block_->tickAllButton()->click();
  EXPECT_EQ(reviews_->selectionState(), AITickState::none);
  EXPECT_TRUE(reviews_->selection().empty());

  block_->reviewedButton()->click();
  EXPECT_EQ(opened_, std::vector<BMSection>{BMSection::findings});
}

// Walks one move through every status in order. The stage alone does not decide what shows:
// confirming shows nothing, and browsing shows a notice for as long as the move's flag is set.
TEST_F(SuggestionsBlockTest, FollowsItsMoveFromCheckingToPutBack) {
  showTickedFile();
  const std::string moved = h_.path("Projects/build");
  ASSERT_TRUE(startSuggestionsMove(*reviews_, *h_.model, "Assistant suggestions", BMSection::findings));
  EXPECT_TRUE(reviews_->moveInProgress());
  // Planning: the scan model's job while the work center lists it, the
  // spinner row once it does not.
  ASSERT_EQ(h_.model->stage(), ScanStage::planning);
  EXPECT_EQ(shown(), Kind::job);
  ASSERT_TRUE(h_.model->workJob());
  EXPECT_EQ(block_->shownStatus().job->id, *h_.model->workJob());
  // Taking the job out of the list leaves the scan model in planning, which brings up the block's
  // own spinner row in place of the job.
  h_.workCenter.remove(*h_.model->workJob());
  EXPECT_EQ(shown(), Kind::checking);
  EXPECT_EQ(block_->statusText(), "Checking each path again\u2026");

  // Confirming: no status, the flags still set.
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::confirming; }));
  EXPECT_EQ(shown(), Kind::none);
  EXPECT_TRUE(reviews_->moveInProgress());

  // Confirming starts a new job, so the job status is back although the planning job was removed
  // above.
  h_.model->confirmReclaim("Assistant suggestions");
  EXPECT_EQ(shown(), Kind::job);
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::result; }));
  EXPECT_FALSE(std::filesystem::exists(moved));
  EXPECT_EQ(shown(), Kind::result);
  // The amount is taken from the scan model, so the text has to agree with what the model counted
  // as reclaimed, not with the size written by the fixture.
  EXPECT_EQ(block_->statusText().toStdString(),
            "1 item \u00b7 " + formatByteCount(h_.model->reclaimedBytes()) + " went to the Trash.");
  ASSERT_TRUE(block_->putBackButton());
  EXPECT_EQ(block_->putBackButton()->text(), "Put it all back");

  block_->putBackButton()->click();
  // Putting back may already be over when click() returns, so the disabled button is checked only
  // if the work is still seen running.
  if (h_.model->isPuttingBack()) {
    ASSERT_TRUE(block_->putBackButton());
    EXPECT_EQ(block_->putBackButton()->text(), "Putting back\u2026");
    EXPECT_FALSE(block_->putBackButton()->isEnabled());
  }
  // Both conditions are needed: the work has ended and the stage is browsing again, so the file
  // can be looked for.
  ASSERT_TRUE(waitUntil([&] { return !h_.model->isPuttingBack() && h_.model->stage() == ScanStage::browsing; }));
  EXPECT_TRUE(std::filesystem::exists(moved + "/out.bin"));
  // Back in browsing with the move's flags set: the scan model's notice.
  EXPECT_EQ(shown(), Kind::browsing);
  ASSERT_TRUE(h_.model->pageNotice());
  EXPECT_EQ(block_->statusText(), pageNoticeText(*h_.model->pageNotice()));
  ASSERT_TRUE(block_->doneButton());
  // Done is what ends the move here: the scan model is already browsing, and clearing the flag
  // takes the notice off the block.
  block_->doneButton()->click();
  EXPECT_FALSE(reviews_->moveInProgress());
  EXPECT_EQ(shown(), Kind::none);
}

TEST_F(SuggestionsBlockTest, DoneOnTheResultReturnsTheScanModelToBrowsing) {
  showTickedFile();
  ASSERT_TRUE(startSuggestionsMove(*reviews_, *h_.model, "Assistant suggestions", std::nullopt));
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::confirming; }));
  h_.model->confirmReclaim("Assistant suggestions");
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::result; }));
  ASSERT_TRUE(block_->doneButton());
  // Pressed on a result, Done has two jobs: it takes the scan model back to browsing and clears
  // the review model's record of the move, both the flag and moveReclaim().
  block_->doneButton()->click();
  EXPECT_EQ(h_.model->stage(), ScanStage::browsing);
  EXPECT_FALSE(reviews_->moveInProgress());
  EXPECT_FALSE(reviews_->moveReclaim());
  EXPECT_EQ(shown(), Kind::none);
}

TEST_F(SuggestionsBlockTest, AMoveThatEndsWithoutAResultSaysNothingMoved) {
  showTickedFile();
  ASSERT_TRUE(startSuggestionsMove(*reviews_, *h_.model, "Assistant suggestions", std::nullopt));
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::confirming; }));
  // The file goes before the move: the vault's second look finds it changed.
  std::filesystem::remove_all(h_.path("Projects/build"));
  // With the folder gone nothing can be moved, so the scan model goes back to browsing without
  // passing through a result that the block could show.
  h_.model->confirmReclaim("Assistant suggestions");
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::browsing; }));
  EXPECT_EQ(shown(), Kind::browsing);
  // The scan model's notice comes first if there is one. Clearing it below forces the fallback
  // text, so both cases are covered whether or not a notice was set.
  const std::optional<PageNotice> notice = h_.model->pageNotice();
  EXPECT_EQ(block_->statusText(), notice ? pageNoticeText(*notice) : QString("Nothing moved."));
  h_.model->setPageNotice(std::nullopt);
  EXPECT_EQ(block_->statusText(), "Nothing moved.");
  block_->doneButton()->click();
  EXPECT_FALSE(reviews_->moveInProgress());
}

// The suggestions' move is left without Done, and then another reclaim goes through the same
// stages. The block has to tell the two apart, because the stage alone would make it show the
// second one's job and result as its own.
TEST_F(SuggestionsBlockTest, ALaterReclaimThroughTheSameScanModelIsNotShownAsTheMove) {
  showTickedFile();
  const std::string finding = h_.file("Projects/other/old.bin", 3 * MiB);
  ASSERT_TRUE(startSuggestionsMove(*reviews_, *h_.model, "Assistant suggestions", std::nullopt));
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::confirming; }));
  h_.model->confirmReclaim("Assistant suggestions");
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::result; }));
  ASSERT_EQ(shown(), Kind::result);

  // The findings page takes the scan model on without the block's Done.
  h_.model->returnToBrowsing();
  h_.model->planReclaim({finding}, "Findings", BMSection::findings);
  ASSERT_EQ(h_.model->stage(), ScanStage::planning);
  EXPECT_EQ(shown(), Kind::none);
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::confirming; }));
  h_.model->confirmReclaim("Findings");
  EXPECT_EQ(shown(), Kind::none);
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::result; }));
  EXPECT_EQ(shown(), Kind::none) << "the findings' result is not the suggestions' move";
  EXPECT_FALSE(block_->doneButton());
}

// Each attempt lacks one condition. First the scan model is browsing but nothing is ticked; then
// the suggestion is ticked but the scan model is busy planning another reclaim. A refused start
// returns false and leaves the move flag unset.
TEST_F(SuggestionsBlockTest, AMoveStartsOnlyFromBrowsingWithSomethingTicked) {
  h_.file("Projects/build/out.bin", 2 * MiB);
  const std::string root = h_.path("Projects");
  reviews_->showForPreview(root, AIReviewState::done(result(root, {suggestion(root, "e1", "build")})));
  EXPECT_FALSE(startSuggestionsMove(*reviews_, *h_.model, "Assistant suggestions", std::nullopt));
  EXPECT_FALSE(reviews_->moveInProgress());

  const std::string finding = h_.file("Projects/other/old.bin", 3 * MiB);
  h_.model->planReclaim({finding}, "Findings", BMSection::findings);
  reviews_->setAllSelected(true);
  EXPECT_FALSE(startSuggestionsMove(*reviews_, *h_.model, "Assistant suggestions", std::nullopt));
  EXPECT_FALSE(reviews_->moveInProgress());
  EXPECT_EQ(shown(), Kind::none);
  // Stops the findings' plan and waits for browsing, so the test does not end with that plan still
  // running.
  h_.model->stopWork();
  ASSERT_TRUE(waitUntil([&] { return h_.model->stage() == ScanStage::browsing; }));
}

}  // namespace
}  // namespace bm
