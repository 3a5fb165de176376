/*
 * Checks the seam that shows the rest of the app the assistant's folder reviews: the chosen mode,
 * the suggestions and the two sheets. The tests change the review model or the seam and read the
 * effect from the other one, counting signals where a change has to be announced. No review is
 * run; finished results are handed to the model directly. The last test puts the same seam into a
 * main view, where a request has to open a sheet and closing the sheet has to clear the request.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>

#include "../assistant/ReviewFixtures.h"
#include "app/AppContext.h"
#include "app/AppTestContext.h"
#include "app/MainView.h"
#include "app/Seams.h"
#include "app/pages/Plugs.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMButton.h"
#include "kit/BMSheetHost.h"
#include "model/AppState.h"
#include "platform/PreferenceStore.h"
#include "scan/SpaceTree.h"
#include "screens/assistant/AISheets.h"
#include "support/FixturePaths.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "support/WidgetInput.h"

namespace bm {
namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// Each suggestion weighs 2 GiB, the figure the byte checks below expect. Passing a refusal makes
// it a locked one, which counts as a suggestion but adds nothing to the movable bytes.
VerifiedSuggestion suggestion(const std::string& root, const std::string& id,
                              std::optional<Refusal> blocked = std::nullopt) {
  return test::reviewSuggestion(root, id, id, blocked, 2 * kGiB);
}

// Replaces the fixture's facts with a known text, so the facts sheet can be compared with it
// character for character.
AIFolderResult result(const std::string& root, std::vector<VerifiedSuggestion> suggestions) {
  AIFolderResult r = test::reviewResult(root, std::move(suggestions));
  r.sentFacts = "{\n  \"folder\" : \"~/Projects\"\n}";
  return r;
}

// The seam over a review model of the test's own (its mode stored in a
// preference file of the test), beside an assistant center that never runs
// anything.
class AssistantReviewSeamTest : public testing::Test {
 protected:
  // The center is made first because the review model takes a pointer to it, and the seam last
  // because it takes references to both.
  AssistantReviewSeamTest() {
    IntelligenceCenter::Environment environment;
    environment.context = AssistantContext::system(test::appHomePaths());
    environment.submit = workers_.runner();
    center_ = std::make_unique<IntelligenceCenter>(environment);
    AIReviewModel::Environment review;
    review.submit = workers_.runner();
    review.center = center_.get();
    review.defaults = &preferences_;
    review.paths = test::pathsOf("/home/ana");
    review.catalogue = [](DistributionMode) { return std::vector<Target>{}; };
    reviews_ = std::make_unique<AIReviewModel>(review);
    seam_.reset(makeAssistantReviewSeam(*reviews_, *center_, nullptr));
  }

  // The order of these members matters, as they are destroyed from the last to the first: the seam
  // goes before the model and the center it refers to, those go before the pool that runs their
  // work, and the preference store goes before the folder its file lies in.
  test::TempTree folder_;
  PreferenceStore preferences_{folder_.path("preferences.json")};
  WorkerPool workers_;
  std::unique_ptr<IntelligenceCenter> center_;
  std::unique_ptr<AIReviewModel> reviews_;
  std::unique_ptr<AssistantReviewSeam> seam_;
};

TEST_F(AssistantReviewSeamTest, ReadsTheModesSuggestionsAndRuns) {
  test::SignalCounter revisions(seam_.get(), &AssistantReviewSeam::modeRevisionChanged);
  // With nothing stored yet the mode is empty, which is a state apart from both modes.
  EXPECT_EQ(seam_->mode(), std::nullopt);
  reviews_->setMode(AIReviewMode::onRequest);
  EXPECT_EQ(seam_->mode(), AssistantReviewSeam::Mode::onRequest);
  reviews_->setMode(AIReviewMode::automatic);
  EXPECT_EQ(seam_->mode(), AssistantReviewSeam::Mode::automatic);
  EXPECT_EQ(seam_->modeRevision(), 2);
  EXPECT_EQ(revisions.count(), 2);

  test::SignalCounter changes(seam_.get(), &AssistantReviewSeam::changed);
  EXPECT_FALSE(seam_->hasSuggestions());
  reviews_->showForPreview(
      "/srv/a", AIReviewState::done(result("/srv/a", {suggestion("/srv/a", "e1", RefusalKind::gitWorkingTree)})));
  // A locked suggestion is a suggestion, but nothing can move.
  EXPECT_TRUE(seam_->hasSuggestions());
  EXPECT_EQ(seam_->movableSuggestionBytes(), 0u);
  // The unlocked suggestion brings exactly its own 2 GiB; the locked one shown before must not add
  // to it.
  reviews_->showForPreview("/srv/b", AIReviewState::done(result("/srv/b", {suggestion("/srv/b", "e1")})));
  EXPECT_EQ(seam_->movableSuggestionBytes(), 2 * kGiB);
  // Two results were shown, so at least two notices are due. More are allowed, since the signal
  // does not promise one per result.
  EXPECT_GE(changes.count(), 2);

  // The path to drop is the suggestion's root and id joined, /srv/b/e1. With it gone the movable
  // sum falls from 2 GiB to 0.
  reviews_->dropMovedPaths({"/srv/b/e1"});
  EXPECT_EQ(seam_->movableSuggestionBytes(), 0u);
}

TEST_F(AssistantReviewSeamTest, EachSheetIsBuiltFromWhatItShowsAndClearsItWhenItCloses) {
  test::SignalCounter sheets(seam_.get(), &AssistantReviewSeam::sheetsChanged);
  EXPECT_FALSE(seam_->wantsConsentSheet());
  // Without a request there is no sheet to build, so the result is null and not an empty sheet.
  EXPECT_EQ(seam_->makeConsentSheet(nullptr), nullptr);
  seam_->requestAutomaticConsent();
  EXPECT_EQ(sheets.count(), 1);
  ASSERT_TRUE(seam_->wantsConsentSheet());

  auto tree = std::make_shared<SpaceTree>();
  tree->root.path = "/home/ana";
  std::unique_ptr<QWidget> consent(seam_->makeConsentSheet(tree));
  auto* sheet = qobject_cast<AIConsentSheet*>(consent.get());
  ASSERT_TRUE(sheet);
  sheet->notNowButton()->click();
  EXPECT_FALSE(seam_->wantsConsentSheet());
  EXPECT_FALSE(reviews_->mode()) << "Not now stores nothing";
  // One signal came from the request and one from its clearing; a host that listens only to this
  // signal learns of both.
  EXPECT_EQ(sheets.count(), 2);

  reviews_->setShowingFacts(result("/home/ana/Projects", {}));
  ASSERT_TRUE(seam_->wantsSentFactsSheet());
  std::unique_ptr<QWidget> facts(seam_->makeSentFactsSheet());
  auto* factsSheet = qobject_cast<AISentFactsSheet*>(facts.get());
  ASSERT_TRUE(factsSheet);
  EXPECT_EQ(factsSheet->factsBox()->toPlainText(), "{\n  \"folder\" : \"~/Projects\"\n}");
  factsSheet->doneButton()->click();
  EXPECT_FALSE(seam_->wantsSentFactsSheet());
}

TEST_F(AssistantReviewSeamTest, TheMainViewPresentsTheSheetsAndEscapeClearsTheRequest) {
  AppContext context = test::appContext();
  AppState appState(context.preferences());
  WindowModels::Dependencies dependencies = WindowModels::Dependencies::live(context);
  // Hands the view the fixture's seam, so requests made by the test reach it. The view is a local
  // and is gone before the seam is destroyed.
  dependencies.assistantReview = [this]() -> AssistantReviewSeam& { return *seam_; };
  MainView view(appState, dependencies);
  view.resize(1240, 800);
  view.show();

  seam_->requestAutomaticConsent();
  ASSERT_TRUE(view.sheetHost()->isPresenting());
  EXPECT_TRUE(qobject_cast<AIConsentSheet*>(view.sheetHost()->sheet()));
  // The key goes to the host and not to a button of the sheet, so this covers the way out that the
  // sheet's own buttons do not handle.
  test::typeKey(view.sheetHost(), Qt::Key_Escape);
  EXPECT_FALSE(view.sheetHost()->isPresenting());
  EXPECT_FALSE(reviews_->consentRequest());

  reviews_->setShowingFacts(result("/home/ana/Projects", {}));
  ASSERT_TRUE(view.sheetHost()->isPresenting());
  auto* facts = qobject_cast<AISentFactsSheet*>(view.sheetHost()->sheet());
  ASSERT_TRUE(facts);
  facts->doneButton()->click();
  EXPECT_FALSE(view.sheetHost()->isPresenting());
  EXPECT_FALSE(reviews_->showingFacts());
}

}  // namespace
}  // namespace bm
