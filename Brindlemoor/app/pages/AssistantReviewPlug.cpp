/*
 * Adapts the shared folder-review model to the interface that the window uses. Calls go straight
 * through to the model, and its many signals are merged into three: general changes, mode
 * revisions and sheets. The adapter holds no review state of its own. For a sheet, the model's
 * request or facts say that one is wanted, a make method builds it, and the sheet's callback
 * clears that value again.
 */
#include <memory>

#include "app/Seams.h"
#include "app/pages/Plugs.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "scan/SpaceTree.h"
#include "screens/assistant/AISheets.h"

namespace bm {
namespace {

// The window's view of the process's one folder-review model.
class SharedReviewSeam final : public AssistantReviewSeam {
 public:
  // The model and the center are kept as references and not owned, so both must outlive this
  // object.
  SharedReviewSeam(AIReviewModel& reviews, IntelligenceCenter& center, QObject* parent)
      : AssistantReviewSeam(parent), reviews_(reviews), center_(center) {
    // These signals share one signature, so a list of member pointers can connect them all to the
    // same signal.
    for (auto changed : {&AIReviewModel::statesChanged, &AIReviewModel::selectionChanged,
                         &AIReviewModel::isAutomaticRunningChanged, &AIReviewModel::automaticTotalChanged,
                         &AIReviewModel::automaticDoneChanged, &AIReviewModel::automaticFinishedAtChanged})
      connect(&reviews_, changed, this, &AssistantReviewSeam::changed);
    connect(&reviews_, &AIReviewModel::modeRevisionChanged, this, &AssistantReviewSeam::modeRevisionChanged);
    connect(&reviews_, &AIReviewModel::consentRequestChanged, this, &AssistantReviewSeam::sheetsChanged);
    connect(&reviews_, &AIReviewModel::showingFactsChanged, this, &AssistantReviewSeam::sheetsChanged);
  }

  std::optional<Mode> mode() const override {
    const std::optional<AIReviewMode> mode = reviews_.mode();
    if (!mode) return std::nullopt;
    // Anything other than automatic is reported as on request, so a new mode in the model would
    // also end up there. An unset mode stays unset.
    return *mode == AIReviewMode::automatic ? Mode::automatic : Mode::onRequest;
  }
  int64_t modeRevision() const override { return reviews_.modeRevision(); }
  void reviewBigFoldersAfterScan(std::shared_ptr<const SpaceTree> tree) override {
    // Without a tree the call does nothing; otherwise the review starts from the tree's root.
    if (tree) reviews_.reviewBigFoldersAfterScan(tree->root, DistributionMode::direct);
  }
  void clearAutomaticProgress() override { reviews_.clearAutomaticProgress(); }
  void cancelAutomaticReview() override { reviews_.cancelAutomaticReview(); }
  void dropMovedPaths(const std::set<std::string>& paths) override { reviews_.dropMovedPaths(paths); }
  void offerAgainWhatCameBack(const std::vector<JournalEntry>& entries) override {
    reviews_.offerAgainWhatCameBack(entries);
  }
  bool hasSuggestions() const override { return !reviews_.allSuggestions().empty(); }
  AIReviewModel* reviews() const override { return &reviews_; }
  uint64_t movableSuggestionBytes() const override { return reviews_.movableBytes(); }
  // This just records the request. The sheet follows when the model reports the change and
  // sheetsChanged is passed on.
  void requestAutomaticConsent() override { reviews_.setConsentRequest(AIConsentRequest::automatic()); }
  bool isAutomaticRunning() const override { return reviews_.isAutomaticRunning(); }
  int64_t automaticTotal() const override { return reviews_.automaticTotal(); }
  int64_t automaticDone() const override { return reviews_.automaticDone(); }
  std::optional<Date> automaticFinishedAt() const override { return reviews_.automaticFinishedAt(); }

  bool wantsConsentSheet() const override { return reviews_.consentRequest().has_value(); }
  QWidget* makeConsentSheet(std::shared_ptr<const SpaceTree> tree) override {
    const std::optional<AIConsentRequest> request = reviews_.consentRequest();
    if (!request) return nullptr;
    // The sheet keeps the tree it was shown alive through its root.
    std::shared_ptr<const SpaceNode> root = tree ? std::shared_ptr<const SpaceNode>(tree, &tree->root) : nullptr;
    // The request is copied out above, so clearing it in the model does not change the local
    // value. The callback uses `this`, so the adapter must still exist when it runs.
    return new AIConsentSheet(*request, std::move(root), DistributionMode::direct, reviews_, center_,
                              [this] { clearConsentRequest(); });
  }
  void clearConsentRequest() override { reviews_.setConsentRequest(std::nullopt); }
  bool wantsSentFactsSheet() const override { return reviews_.showingFacts().has_value(); }
  QWidget* makeSentFactsSheet() override {
    const std::optional<AIFolderResult>& shown = reviews_.showingFacts();
    // Returns null when there are no facts to show, so the caller must check the result.
    if (!shown) return nullptr;
    return new AISentFactsSheet(*shown, reviews_.home(), [this] { clearShowingFacts(); });
  }
  void clearShowingFacts() override { reviews_.setShowingFacts(std::nullopt); }

 private:
  AIReviewModel& reviews_;
  IntelligenceCenter& center_;
};

}  // namespace

AssistantReviewSeam* makeAssistantReviewSeam(AIReviewModel& reviews, IntelligenceCenter& center, QObject* parent) {
  // The parent given here owns the new object under Qt's rules; with a null parent the caller
  // does.
  return new SharedReviewSeam(reviews, center, parent);
}

}  // namespace bm
