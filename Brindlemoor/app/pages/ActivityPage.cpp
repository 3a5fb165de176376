#include "app/WindowModels.h"
#include "app/pages/Plugs.h"
#include "disk/qt/ActivitySources.h"
#include "model/ScanModel.h"
#include "platform/Date.h"
#include "screens/growth/FreeSpaceChart.h"
#include "screens/home/ActivityView.h"

namespace bm {

// The Activity page: the journal's reclaims with Put Back and the changes
// noticed on their own, under the free-space chart.
PagePlug activityPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    WindowModels& models = context.models;
    auto* sources = new GrowthActivitySources(models.growth());
    ActivityView::Environment environment = ActivityView::Environment::live(
        models.scan().homeContext().paths, models.trash(), models.workCenter(), models.workers());
    WindowModels* window = &models;
    environment.now = [window] { return window->now(); };
    auto* view = new ActivityView(models.journal(), *sources, models.preferences(),
                                  new FreeSpaceChart(models.growth(), models.now(), models.preferences()),
                                  context.actions.open, std::move(environment));
    sources->setParent(view);
    return view;
  };
  return plug;
}

}  // namespace bm
