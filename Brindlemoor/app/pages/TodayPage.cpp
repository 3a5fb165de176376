/*
 * Builds the Today page and its extra cards from the window's models. The page factory gathers
 * models, callbacks and cards into one set of inputs, hands it to the view, then connects the
 * signals that keep the view current. Models are passed as plain pointers and must outlive the
 * page.
 */
#include "app/MainView.h"
#include "app/Seams.h"
#include "app/WindowModels.h"
#include "app/WindowState.h"
#include "app/pages/Plugs.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/qt/GrowthHistory.h"
#include "model/ScanModel.h"
#include "screens/growth/ForecastCard.h"
#include "screens/growth/GrewThisWeekCard.h"
#include "screens/systemdata/SystemDataCard.h"
#include "screens/today/TodayView.h"
#include "sweep/qt/SweepModel.h"
#include "vault/ReclaimJournal.h"

namespace bm {

std::vector<QWidget*> todayExtraCards(const PageContext& context) {
  WindowModels& models = context.models;
  // The order of the list is the order in which the cards are handed to the page.
  return {
      new GrewThisWeekCard(models.growth()),
      new ForecastCard(models.growth(), models.preferences()),
      new SystemDataCard(&models.systemDataSource(), context.actions.openStorage, &models.systemData()),
  };
}

// The Today page (also the overview section's).
PagePlug todayPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    WindowModels* models = &context.models;
    // Checked before anything is made, so a window without a sweep model gets no page and no stray
    // cards.
    if (!models->sweep()) return nullptr;
    AssistantReviewSeam* review = &models->assistantReview();
    TodayInputs inputs;
    inputs.scan = &models->scan();
    inputs.sweep = models->sweep();
    inputs.stages = models->stages();
    inputs.journal = &models->journal();
    inputs.departed = &models->companion();
    inputs.assistant = &models->intelligence();
    // Asked through a callback, so the page reads the review's figure at the time it needs it.
    inputs.movableSuggestionBytes = [review] { return review->movableSuggestionBytes(); };
    inputs.onAllowAI = [review] { review->requestAutomaticConsent(); };
    inputs.onSweep = context.actions.startSweep;
    inputs.onReclaim = context.actions.reclaim;
    inputs.onStop = context.actions.stopAll;
    inputs.onOpen = context.actions.open;
    inputs.extraCards = todayExtraCards(context);
    inputs.now = [models] { return models->now(); };
    inputs.presentSheet = context.actions.presentSheet;
    inputs.dismissSheet = context.actions.dismissSheet;
    auto* page = new TodayView(std::move(inputs));
    // With `page` as the context object the connection ends when the page is deleted, so the
    // lambda never meets a dead page.
    QObject::connect(models, &WindowModels::stagesChanged, page, [page, models] { page->setStages(models->stages()); });
    QObject::connect(review, &AssistantReviewSeam::changed, page, &TodayView::refresh);
    return page;
  };
  return plug;
}

}  // namespace bm
