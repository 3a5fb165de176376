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
#include "screens/today/TodayTour.h"
#include "screens/today/TodayView.h"
#include "sweep/qt/SweepModel.h"
#include "vault/ReclaimJournal.h"

namespace bm {

std::vector<QWidget*> todayExtraCards(const PageContext& context) {
  WindowModels& models = context.models;
  return {
      new GrewThisWeekCard(models.growth()),
      new ForecastCard(models.growth(), models.preferences()),
      new SystemDataCard(&models.systemDataSource(), context.actions.openStorage, &models.systemData()),
  };
}

namespace {

TodayView* todayViewOf(MainView& view) {
  QWidget* page = view.currentPage();
  if (auto* today = qobject_cast<TodayView*>(page)) return today;
  return page ? page->findChild<TodayView*>() : nullptr;
}

// A tour picture: the page shows the fixture values of one moment; a
// confirmation left from the picture before closes first.
TourState todayTourState(const QString& name) {
  return TourState{"today", name, [name](MainView& view) {
                     view.state().setSection(BMSection::today);
                     TodayView* today = todayViewOf(view);
                     if (!today) return;
                     today->cancelConfirm();
                     today->showFacts(todayTourFacts(name));
                     if (name == "confirm") today->reclaimPressed();
                   }};
}

}  // namespace

// The Today page (also the overview section's).
PagePlug todayPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    WindowModels* models = &context.models;
    if (!models->sweep()) return nullptr;
    AssistantReviewSeam* review = &models->assistantReview();
    TodayInputs inputs;
    inputs.scan = &models->scan();
    inputs.sweep = models->sweep();
    inputs.stages = models->stages();
    inputs.journal = &models->journal();
    inputs.departed = &models->companion();
    inputs.assistant = &models->intelligence();
    inputs.movableSuggestionBytes = [review] { return review->movableSuggestionBytes(); };
    inputs.onAllowAI = [review] { review->requestAutomaticConsent(); };
    inputs.onSweep = context.actions.startSweep;
    inputs.onReclaim = context.actions.reclaim;
    inputs.onStop = context.actions.stopAll;
    inputs.onOpen = context.actions.open;
    inputs.extraCards = todayExtraCards(context);
    inputs.presentSheet = context.actions.presentSheet;
    inputs.dismissSheet = context.actions.dismissSheet;
    auto* page = new TodayView(std::move(inputs));
    QObject::connect(models, &WindowModels::stagesChanged, page, [page, models] { page->setStages(models->stages()); });
    QObject::connect(review, &AssistantReviewSeam::changed, page, &TodayView::refresh);
    return page;
  };
  for (const QString& name : todayTourStates()) plug.tourStates.push_back(todayTourState(name));
  return plug;
}

}  // namespace bm
