#include "app/PlaceholderPage.h"
#include "app/WindowModels.h"
#include "app/pages/Plugs.h"
#include "platform/Date.h"
#include "screens/growth/FreeSpaceChart.h"

namespace bm {

// The Activity page (home screens). Until its screen exists the window shows
// the placeholder with the free-space chart that heads Activity.
PagePlug activityPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    WindowModels& models = context.models;
    return new PlaceholderPage(BMSection::activity,
                               {new FreeSpaceChart(models.growth(), Date::now(), models.preferences())});
  };
  return plug;
}

}  // namespace bm
