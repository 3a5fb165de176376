#include "apps/qt/LiveAppsEnvironment.h"

namespace bm {

AppsEnvironment liveAppsEnvironment() {
  return AppsEnvironment::live();
}

AppsEnvironment fixtureAppsEnvironment() {
  AppsEnvironment apps = liveAppsEnvironment();
  const Date ahead = Date::now().addingSeconds(3 * 86400);
  apps.now = [ahead] { return ahead; };
  return apps;
}

}  // namespace bm
