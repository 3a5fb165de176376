/*
 * Builds the surroundings the apps services work in; the fixture form is the live one with its
 * clock replaced.
 */
#include "apps/qt/LiveAppsEnvironment.h"

namespace bm {

AppsEnvironment liveAppsEnvironment(std::shared_ptr<const PathPolicy> paths, Trash& trash) {
  return AppsEnvironment::live(std::move(paths), trash);
}

AppsEnvironment fixtureAppsEnvironment(std::shared_ptr<const PathPolicy> paths, Trash& trash) {
  AppsEnvironment apps = liveAppsEnvironment(std::move(paths), trash);
  apps.now = AppsEnvironment::fixtureClock();
  return apps;
}

}  // namespace bm
