/*
 * Joins the space map to the window, the folder reviews and the assistant. One factory builds the
 * map model behind the shell's seam and gives it an assistant that reads the shared review model
 * and center. The page factory later takes that same seam from the page context and builds the
 * view over its model. Changes in the center, the reviews or the map model travel on as `changed`
 * signals. The reviews and the center are held by reference, so both must outlive the objects made
 * here.
 */
#include <QCoreApplication>
#include <set>

#include "app/Seams.h"
#include "app/WindowModels.h"
#include "app/pages/Plugs.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "disk/qt/GrowthHistory.h"
#include "model/SpaceMapModel.h"
#include "screens/assistant/AIReviewViews.h"
#include "screens/home/FindingsView.h"
#include "screens/home/ReclaimViews.h"
#include "screens/map/SpaceMapLegend.h"
#include "screens/map/SpaceMapView.h"

namespace bm {
namespace {

// The map's assistant over the process's folder-review model and center: the
// same reviews, ticks and sheets as every other screen.
class ReviewMapAssistant final : public SpaceMapAssistant {
 public:
  ReviewMapAssistant(AIReviewModel& reviews, IntelligenceCenter& center, QObject* parent)
      : SpaceMapAssistant(parent), reviews_(reviews), center_(center) {
    // A new provider, a new review state and a new tick all become the one `changed` signal, so a
    // listener has to read again whatever it shows.
    connect(&center_, &IntelligenceCenter::providerChanged, this, &SpaceMapAssistant::changed);
    connect(&reviews_, &AIReviewModel::statesChanged, this, &SpaceMapAssistant::changed);
    connect(&reviews_, &AIReviewModel::selectionChanged, this, &SpaceMapAssistant::changed);
  }

  std::optional<std::string> assistantName() const override {
    // Without a provider there is no name at all, rather than an empty one.
    if (!center_.provider()) return std::nullopt;
    return std::string(displayName(*center_.provider()));
  }

  // Passes the request to the center and turns its result into one outcome for the map: the
  // explanation, the error's text, or a fixed sentence when the result holds neither.
  void explain(const ExplainRequest& request, std::stop_token stop, std::function<void(ExplainOutcome)> done) override {
    // The center also reports a stopped call (as cancelled); the map wants
    // nothing back for a request it stopped.
    center_.explain(request, stop, [stop, done = std::move(done)](IntelligenceResult<Explanation> result) {
      // An empty `done` must not be called, as an empty std::function throws. The stop is read
      // when the answer arrives, so a request stopped while it ran stays silent even if it
      // succeeded.
      if (stop.stop_requested() || !done) return;
      if (result.value)
        done(std::move(*result.value));
      else
        done(result.error ? std::string(result.error->what())
                          : QCoreApplication::translate("SpaceMapPage", "The assistant gave no answer.").toStdString());
    });
  }

  // True for a review in any state, so also for one that has not reached `done`; hasFinishedReview
  // is the narrower question.
  bool hasReviewState(const std::string& root) const override { return reviews_.state(root).has_value(); }
  bool hasFinishedReview(const std::string& root) const override {
    const std::optional<AIReviewState> state = reviews_.state(root);
    return state && state->kind == AIReviewState::Kind::done;
  }
  // Copies title, paths and bytes into the map's own type, so the map does not depend on the
  // review model's verified suggestions.
  std::vector<Suggestion> selectedSuggestions(const std::string& root) const override {
    std::vector<Suggestion> selected;
    for (const VerifiedSuggestion& suggestion : reviews_.selectedSuggestions(root))
      selected.push_back({suggestion.title, suggestion.paths, suggestion.bytes});
    return selected;
  }
  std::unordered_set<std::string> suggestedPaths() const override {
    const std::set<std::string> paths = reviews_.suggestedPaths();
    return {paths.begin(), paths.end()};
  }
  bool hasSuggestions() const override { return !reviews_.allSuggestions().empty(); }
  void showSentFacts(const std::string& root) override {
    // A root without a result leaves the facts now showing as they are.
    if (std::optional<AIFolderResult> result = reviews_.result(root)) reviews_.setShowingFacts(std::move(result));
  }
  std::optional<std::vector<ConfirmLine>> confirmLines(const std::vector<VaultPlanItem>& planned) const override {
    const std::optional<std::vector<AIConfirmLine>> lines = reviews_.confirmTrashItems(planned);
    // Nothing is passed on as nothing, apart from an empty list: the caller can tell "no lines
    // from the reviews" from "lines, but none in them".
    if (!lines) return std::nullopt;
    std::vector<ConfirmLine> converted;
    for (const AIConfirmLine& line : *lines) converted.push_back({line.name, line.bytes});
    return converted;
  }
  std::string confirmationNote() const override { return reviews_.confirmationNote(); }

 private:
  // Borrowed, not owned: deleting this assistant leaves the reviews and the center in place.
  AIReviewModel& reviews_;
  IntelligenceCenter& center_;
};

// The window's space map model behind the shell's seam: the sidebar's legend
// follows its grouping and presentation.
class SpaceMapPlug : public SpaceMapSeam {
 public:
  SpaceMapPlug(std::shared_ptr<const PathPolicy> paths, AIReviewModel& reviews, IntelligenceCenter& center,
               WorkerPool& workers, QObject* parent)
      : SpaceMapSeam(parent),
        model_(new SpaceMapModel(SpaceMapModel::Environment::live(paths, workers), this)),
        reviews_(reviews),
        center_(center) {
    // The map follows a scan only when the parent is a WindowModels; under another parent this
    // step is skipped and the model stands alone.
    if (auto* models = qobject_cast<WindowModels*>(parent)) model_->follow(models->scan());
    // Made after the map model, so it is deleted after it too.
    model_->setAssistant(makeSpaceMapAssistant(reviews_, center_, this));
    // The seam has a single signal, so presentation, grouping and assistant changes all make the
    // shell ask showsMap and makeLegend afresh.
    connect(model_, &SpaceMapModel::presentationChanged, this, &SpaceMapSeam::changed);
    connect(model_, &SpaceMapModel::groupingChanged, this, &SpaceMapSeam::changed);
    connect(model_, &SpaceMapModel::assistantChanged, this, &SpaceMapSeam::changed);
  }

  // These three are not part of the seam. The page reaches them after casting the seam back to
  // this class.
  SpaceMapModel& model() const { return *model_; }
  AIReviewModel& reviews() const { return reviews_; }
  IntelligenceCenter& center() const { return center_; }

  bool showsMap() const override { return model_->presentation() == SpaceMapPresentation::map; }
  // Each call makes a new legend from the grouping and assistant of that moment; an older legend
  // is not kept here.
  QWidget* makeLegend() override { return new SpaceMapLegend(model_->grouping(), model_->assistant()); }
  bool hasGrowth() const override { return model_->growthSource() != nullptr; }
  void setGrowth(GrowthHistory* history) override { model_->setGrowthSource(history); }

 private:
  SpaceMapModel* model_;
  AIReviewModel& reviews_;
  IntelligenceCenter& center_;
};

}  // namespace

PagePlug spaceMapPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    // The cast gives null both for a missing model and for another kind of seam, and then there is
    // no page.
    auto* plugged = dynamic_cast<SpaceMapPlug*>(context.models.spaceMap());
    if (!plugged) return nullptr;
    SpaceMapView::Hooks hooks;
    hooks.onScan = context.actions.scanFromMap;
    hooks.onOpen = context.actions.open;
    hooks.presentSheet = context.actions.presentSheet;
    hooks.dismissSheet = context.actions.dismissSheet;
    // The hooks run after this function has returned, so they take copies of the actions and a
    // reference to the scan model itself, never the context. The scan model must outlive the view.
    ScanModel& scan = context.models.scan();
    hooks.makeFindings = [&scan, onScan = context.actions.scanFromMap, open = context.actions.open] {
      return new FindingsView(scan, onScan, [open] {
        // `open` may be empty, so it is tested at the moment of use.
        if (open) open(BMSection::overview);
      });
    };
    hooks.makeReclaimProgress = [&scan] { return new ReclaimProgressView(scan); };
    // Captures the review model and center directly, so making a box later does not go through the
    // plug.
    hooks.makeReviewBox = [&reviews = plugged->reviews(), &center = plugged->center()](const std::string& root,
                                                                                       uint64_t bytes) -> QWidget* {
      return new AIInspectorBox(root, bytes, DistributionMode::direct, reviews, center);
    };
    return new SpaceMapView(plugged->model(), context.models.scan(), std::move(hooks));
  };
  return plug;
}

// The parent deletes the assistant; the caller must not.
SpaceMapAssistant* makeSpaceMapAssistant(AIReviewModel& reviews, IntelligenceCenter& center, QObject* parent) {
  return new ReviewMapAssistant(reviews, center, parent);
}

SpaceMapSeam* makeSpaceMapModel(std::shared_ptr<const PathPolicy> paths, AIReviewModel& reviews,
                                IntelligenceCenter& center, WorkerPool& workers, QObject* parent) {
  return new SpaceMapPlug(std::move(paths), reviews, center, workers, parent);
}

}  // namespace bm
