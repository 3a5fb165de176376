/*
 * Checks the assistant object that makeSpaceMapAssistant builds over a review model and a center.
 * The tests push state in at the far end, a review through showForPreview or a provider through
 * setProvider, and then read it back through the assistant's own queries and its changed signal.
 * Ticks go the same way: they are made on the review model and must show up in the assistant's
 * selection and confirmation lines. Explain requests end at the center, which has no provider
 * chosen there and so answers with an error text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>

#include "../assistant/ReviewFixtures.h"
#include "app/AppTestContext.h"
#include "app/pages/Plugs.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/HomePath.h"
#include "jobs/qt/WorkerPool.h"
#include "model/SpaceMapAssistant.h"
#include "support/FixturePaths.h"
#include "support/SignalCounter.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

// Only the path and the size are filled in; every other field of the item keeps its default.
VaultPlanItem planned(const std::string& path, uint64_t bytes) {
  VaultPlanItem item;
  item.requestedPath = path;
  item.physicalBytes = bytes;
  return item;
}

// The map's assistant over a review model of the test's own, beside a center
// that never runs anything (no assistant is chosen unless a test picks one in
// memory).
class SpaceMapAssistantTest : public testing::Test {
 protected:
  // Built from the bottom up: the center and the review model both submit work through the pool,
  // the review model points at the center, and the assistant is made from those two.
  SpaceMapAssistantTest() {
    IntelligenceCenter::Environment environment;
    environment.context = AssistantContext::system(test::appHomePaths());
    environment.submit = workers_.runner();
    center_ = std::make_unique<IntelligenceCenter>(environment);
    AIReviewModel::Environment review;
    review.submit = workers_.runner();
    review.center = center_.get();
    review.paths = test::pathsOf("/home/ana");
    review.catalogue = [](DistributionMode) { return std::vector<Target>{}; };
    reviews_ = std::make_unique<AIReviewModel>(review);
    assistant_.reset(makeSpaceMapAssistant(*reviews_, *center_, nullptr));
  }

  // Members are destroyed in reverse order, so the assistant goes before the two objects it was
  // made from, and the pool they submit to goes last. Keep this order when adding a member.
  WorkerPool workers_;
  std::unique_ptr<IntelligenceCenter> center_;
  std::unique_ptr<AIReviewModel> reviews_;
  std::unique_ptr<SpaceMapAssistant> assistant_;
};

TEST_F(SpaceMapAssistantTest, FollowsTheChosenAssistant) {
  test::SignalCounter changes(assistant_.get(), &SpaceMapAssistant::changed);
  EXPECT_EQ(assistant_->assistantName(), std::nullopt);
  center_->setProvider(IntelligenceProvider::codex);
  EXPECT_EQ(assistant_->assistantName(), "Codex");
  // Choosing and clearing each give exactly one signal, hence 1 here and 2 at the end.
  EXPECT_EQ(changes.count(), 1);
  center_->setProvider(std::nullopt);
  EXPECT_EQ(assistant_->assistantName(), std::nullopt);
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(SpaceMapAssistantTest, ReadsEachFoldersReviewState) {
  const std::string root = "/home/ana/Projects";
  struct Case {
    const char* name;
    // With nullopt nothing is shown to the model, so the folder stays unknown to it.
    std::optional<AIReviewState> state;
    bool hasState;
    bool finished;
  };
  const Case cases[] = {
      {"never sent", std::nullopt, false, false},
      {"running", AIReviewState::running(), true, false},
      {"failed", AIReviewState::failed("The assistant stopped."), true, false},
      {"done", AIReviewState::done(test::reviewResult(root, {})), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case, because all cases use the same root and a state left by one
    // would answer for the next.
    AIReviewModel::Environment review;
    review.submit = workers_.runner();
    review.center = center_.get();
    review.paths = test::pathsOf("/home/ana");
    AIReviewModel reviews(review);
    std::unique_ptr<SpaceMapAssistant> assistant(makeSpaceMapAssistant(reviews, *center_, nullptr));
    test::SignalCounter changes(assistant.get(), &SpaceMapAssistant::changed);
    if (c.state) reviews.showForPreview(root, *c.state);
    EXPECT_EQ(assistant->hasReviewState(root), c.hasState);
    EXPECT_EQ(assistant->hasFinishedReview(root), c.finished);
    EXPECT_FALSE(assistant->hasReviewState(root + "/src")) << "only the folder that was sent";
    // Checks only whether a signal came, not how many: none for "never sent", at least one for the
    // other three.
    EXPECT_EQ(changes.count() > 0, c.state.has_value());
  }
}

TEST_F(SpaceMapAssistantTest, SuggestionsTicksAndTheConfirmation) {
  const std::string root = "/home/ana/Projects";
  const VerifiedSuggestion movable = test::reviewSuggestion(root, "e1", "build");
  const VerifiedSuggestion locked = test::reviewSuggestion(root, "e2", "repo", RefusalKind::gitWorkingTree);
  EXPECT_FALSE(assistant_->hasSuggestions());
  reviews_->showForPreview(root, AIReviewState::done(test::reviewResult(root, {movable, locked})));

  // A locked suggestion counts as one, but the map marks only what may move.
  EXPECT_TRUE(assistant_->hasSuggestions());
  EXPECT_EQ(assistant_->suggestedPaths(), std::unordered_set<std::string>{root + "/build"});
  // Showing a finished review ticks nothing by itself.
  EXPECT_TRUE(assistant_->selectedSuggestions(root).empty());
  EXPECT_EQ(assistant_->confirmLines({planned(root + "/build", 5)}), std::nullopt) << "nothing ticked";

  // Created after the review was shown, so it counts only what the tick causes.
  test::SignalCounter changes(assistant_.get(), &SpaceMapAssistant::changed);
  reviews_->toggleSuggestion(movable);
  EXPECT_GE(changes.count(), 1);
  const std::vector<SpaceMapAssistant::Suggestion> selected = assistant_->selectedSuggestions(root);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], (SpaceMapAssistant::Suggestion{"Suggestion e1", {root + "/build"}, test::kReviewGiB}));
  EXPECT_TRUE(assistant_->selectedSuggestions("/home/ana/Other").empty());

  // Lines only when the plan is exactly the ticked paths.
  EXPECT_EQ(assistant_->confirmLines({planned(root + "/build", 7)}),
            (std::vector<SpaceMapAssistant::ConfirmLine>{
                {"Suggestion e1 \u00b7 " + abbreviatedHomePath(root + "/build", reviews_->home()), 7}}));
  // The ticked path is in this plan too, but the extra one under Downloads is enough to drop all
  // lines. In the matching plan above, the 7 bytes come from the plan item, not from the
  // suggestion's own kReviewGiB.
  EXPECT_EQ(assistant_->confirmLines({planned(root + "/build", 7), planned("/home/ana/Downloads/x", 1)}), std::nullopt);
  center_->setProvider(IntelligenceProvider::claudeCode);
  EXPECT_EQ(assistant_->confirmationNote(), reviews_->confirmationNote());
  EXPECT_NE(assistant_->confirmationNote().find("Claude Code"), std::string::npos);
}

TEST_F(SpaceMapAssistantTest, ShowsTheSentFactsOfAFinishedReviewOnly) {
  const std::string root = "/home/ana/Projects";
  AIFolderResult result = test::reviewResult(root, {});
  result.sentFacts = "{ \"folder\" : \"~/Projects\" }";
  reviews_->showForPreview(root, AIReviewState::done(result));
  reviews_->showForPreview("/home/ana/Films", AIReviewState::running());

  // Asked first, while no facts are showing; after the call for the finished review, this check
  // could no longer tell what the running one did.
  assistant_->showSentFacts("/home/ana/Films");
  EXPECT_FALSE(reviews_->showingFacts());
  assistant_->showSentFacts(root);
  ASSERT_TRUE(reviews_->showingFacts());
  EXPECT_EQ(reviews_->showingFacts()->sentFacts, result.sentFacts);
}

TEST_F(SpaceMapAssistantTest, ExplainAnswersOnceAndNotAfterAStop) {
  ExplainRequest request;
  request.displayPath = "~/Projects";
  request.physicalBytes = test::kReviewGiB;

  // With no assistant chosen the center fails both calls, in order; the
  // stopped one must not be answered.
  std::stop_source stopped;
  // Stopped before the call is made, so explain receives a token that already asks for a stop.
  stopped.request_stop();
  int stoppedCalls = 0;
  assistant_->explain(request, stopped.get_token(), [&](SpaceMapAssistant::ExplainOutcome) { ++stoppedCalls; });
  std::optional<SpaceMapAssistant::ExplainOutcome> outcome;
  int calls = 0;
  // An empty stop token can never be stopped, so this call has to be answered.
  assistant_->explain(request, {}, [&](SpaceMapAssistant::ExplainOutcome answer) {
    ++calls;
    outcome = std::move(answer);
  });
  // Since the calls fail in order, the second answer also marks the point by which the stopped one
  // would have been answered, which gives the zero below its meaning.
  ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(stoppedCalls, 0);
  ASSERT_TRUE(std::holds_alternative<std::string>(*outcome));
  EXPECT_FALSE(std::get<std::string>(*outcome).empty());
}

}  // namespace
}  // namespace bm
