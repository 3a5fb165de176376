#include "apps/qt/LiveAppsEnvironment.h"

namespace bm {

AppsEnvironment liveAppsEnvironment(std::shared_ptr<const PathPolicy> paths) {
  return AppsEnvironment::live(std::move(paths));
}

AppsEnvironment fixtureAppsEnvironment(std::shared_ptr<const PathPolicy> paths) {
  AppsEnvironment apps = liveAppsEnvironment(std::move(paths));
  apps.now = AppsEnvironment::fixtureClock();
  return apps;
}

}  // namespace bm
