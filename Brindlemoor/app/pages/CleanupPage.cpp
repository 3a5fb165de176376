#include "app/Seams.h"
#include "app/WindowModels.h"
#include "app/WindowState.h"
#include "app/pages/Plugs.h"
#include "kit/BMStageBar.h"
#include "screens/sweep/CleanupView.h"

namespace bm {

// The Sweep page; the caches section shows it with All caches on.
PagePlug cleanupPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    WindowModels& models = context.models;
    if (!models.sweep()) return nullptr;
    SweepPageInputs inputs;
    inputs.sweep = models.sweep();
    inputs.scan = &models.scan();
    inputs.cleaner = models.cleaner();
    inputs.assistant = &models.intelligence();
    inputs.onSweep = context.actions.startSweep;
    inputs.onReclaim = context.actions.reclaim;
    inputs.onOpen = context.actions.open;
    WorthALookSeam* worth = &models.worth();
    inputs.worthALook = worth->makeRow(context);
    inputs.worthBytes = [worth] { return worth->foundBytes(); };
    auto* page = new CleanupView(inputs);
    QObject::connect(worth, &WorthALookSeam::changed, page, &CleanupView::refresh);
    WindowState* state = &context.state;
    page->setShowsCatalog(state->cleanupShowsCatalog());
    QObject::connect(page, &CleanupView::showsCatalogChanged, state,
                     [state](bool shows) { state->setCleanupShowsCatalog(shows); });
    QObject::connect(state, &WindowState::cleanupShowsCatalogChanged, page,
                     [page, state] { page->setShowsCatalog(state->cleanupShowsCatalog()); });
    return page;
  };
  return plug;
}

// The after-reclaim moment comes with the Sweep screens' next step.
QWidget* makeReclaimMoment(const PageContext&, bool) {
  return nullptr;
}

QWidget* makeStageBar(const PageContext& context) {
  WindowModels* models = &context.models;
  auto* bar = new BMStageBar(models->stages());
  QObject::connect(models, &WindowModels::stagesChanged, bar, [bar, models] { bar->setStages(models->stages()); });
  return bar;
}

}  // namespace bm
