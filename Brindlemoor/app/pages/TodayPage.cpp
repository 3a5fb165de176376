#include "app/PlaceholderPage.h"
#include "app/WindowModels.h"
#include "app/pages/Plugs.h"
#include "disk/qt/GrowthHistory.h"
#include "screens/growth/ForecastCard.h"
#include "screens/growth/GrewThisWeekCard.h"
#include "screens/systemdata/SystemDataCard.h"

namespace bm {

std::vector<QWidget*> todayExtraCards(const PageContext& context) {
  WindowModels& models = context.models;
  return {
      new GrewThisWeekCard(models.growth()),
      new ForecastCard(models.growth(), models.preferences()),
      new SystemDataCard(&models.systemDataSource(), context.actions.openStorage, &models.systemData()),
  };
}

// The Today page (home screens). Until its screen exists the window shows
// the placeholder with the three cards Today will carry.
PagePlug todayPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    return new PlaceholderPage(BMSection::today, todayExtraCards(context));
  };
  return plug;
}

}  // namespace bm
