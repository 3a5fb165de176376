#include "apps/qt/LiveAppsEnvironment.h"

namespace bm {

AppsEnvironment liveAppsEnvironment(std::shared_ptr<const PathPolicy> paths) {
  return AppsEnvironment::live(std::move(paths));
}

AppsEnvironment fixtureAppsEnvironment(std::shared_ptr<const PathPolicy> paths) {
  AppsEnvironment apps = liveAppsEnvironment(std::move(paths));
  const Date ahead = Date::now().addingSeconds(3 * 86400);
  apps.now = [ahead] { return ahead; };
  return apps;
}

}  // namespace bm
