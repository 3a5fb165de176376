/*
 * Connects the window's models and actions to the Sweep page, the reclaim moment and the stage
 * bar. The first two are handed a filled struct of inputs, and without a sweep model they are not
 * built. Values that change later are passed as functions or followed through signals. The catalog
 * switch is kept the same in the page and the window state, in both directions.
 */
#include "app/Seams.h"
#include "app/WindowModels.h"
#include "app/WindowState.h"
#include "app/pages/Plugs.h"
#include "kit/BMStageBar.h"
#include "platform/PreferenceStore.h"
#include "screens/assistant/AISuggestionsBlock.h"
#include "screens/sweep/BMReclaimMoment.h"
#include "screens/sweep/CleanupView.h"

namespace bm {

// The Sweep page; the caches section shows it with All caches on.
PagePlug cleanupPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    WindowModels& models = context.models;
    // The factory can return null, so its caller has to handle a missing page.
    if (!models.sweep()) return nullptr;
    SweepPageInputs inputs;
    inputs.sweep = models.sweep();
    inputs.scan = &models.scan();
    inputs.cleaner = models.cleaner();
    inputs.assistant = &models.intelligence();
    inputs.journal = &models.journal();
    inputs.preferences = &models.preferences();
    inputs.onSweep = context.actions.startSweep;
    inputs.onReclaim = context.actions.reclaim;
    inputs.onOpen = context.actions.open;
    WindowModels* window = &models;
    inputs.now = [window] { return window->now(); };
    inputs.stages = [window] { return window->stages(); };
    // Without a review model, neither the review input nor the suggestions function is set.
    if (AIReviewModel* reviews = models.assistantReview().reviews()) {
      inputs.review = reviews;
      // Copied into a local so that the function below owns it and does not depend on `context`,
      // which is a reference.
      std::function<void(BMSection)> open = context.actions.open;
      inputs.makeSuggestionsBlock = [window, reviews, open]() -> QWidget* {
        return new AISuggestionsBlock(window->scan(), open, *reviews, window->intelligence(), window->workCenter());
      };
    }
    WorthALookSeam* worth = &models.worth();
    inputs.worthALook = worth->makeRow(context);
    inputs.worthBytes = [worth](const std::set<std::string>& sweepTakes) { return worth->foundBytes(sweepTakes); };
    auto* page = new CleanupView(inputs);
    // The page is the receiver, so Qt drops the connection when the page is destroyed.
    QObject::connect(worth, &WorthALookSeam::changed, page, &CleanupView::refresh);
    QObject::connect(&models, &WindowModels::stagesChanged, page, &CleanupView::refresh);
    WindowState* state = &context.state;
    // The stored value is applied before the connections are made, so this first setting is not
    // written back to the state.
    page->setShowsCatalog(state->cleanupShowsCatalog());
    QObject::connect(page, &CleanupView::showsCatalogChanged, state,
                     [state](bool shows) { state->setCleanupShowsCatalog(shows); });
    // The two connections form a loop: at least one setter must stay silent for an unchanged
    // value, or they would call each other without end.
    QObject::connect(state, &WindowState::cleanupShowsCatalogChanged, page,
                     [page, state] { page->setShowsCatalog(state->cleanupShowsCatalog()); });
    return page;
  };
  return plug;
}

QWidget* makeReclaimMoment(const PageContext& context, bool done) {
  WindowModels& models = context.models;
  if (!models.sweep()) return nullptr;
  ReclaimMomentInputs inputs;
  inputs.sweep = models.sweep();
  inputs.scan = &models.scan();
  inputs.journal = &models.journal();
  inputs.assistant = &models.intelligence();
  inputs.review = models.assistantReview().reviews();
  inputs.done = done;
  PreferenceStore* preferences = &models.preferences();
  // Read at each call, so a changed setting takes effect later too; with nothing stored, sounds
  // are on.
  inputs.sounds = [preferences] { return preferences->boolValue("bm.sounds").value_or(true); };
  return new BMReclaimMoment(inputs);
}

QWidget* makeStageBar(const PageContext& context) {
  WindowModels* models = &context.models;
  auto* bar = new BMStageBar(models->stages());
  // Using the bar as context ends this connection with the bar, so the captured pointer is not
  // used after that.
  QObject::connect(models, &WindowModels::stagesChanged, bar, [bar, models] { bar->setStages(models->stages()); });
  return bar;
}

}  // namespace bm
