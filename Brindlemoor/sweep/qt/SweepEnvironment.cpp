/*
 * Puts together the SweepModel environment that runs on the app's real services. The shorter
 * overload makes the apps surroundings itself and hands on to the longer one, which does the
 * wiring. The result keeps plain pointers to the trash, journal, preferences and worker objects,
 * so these have to outlive the model that uses it.
 */
#include "apps/qt/LiveAppsEnvironment.h"
#include "cleanup/qt/DefaultCleaningService.h"
#include "fs/PathPolicy.h"
#include "platform/Trash.h"
#include "sweep/AppsSweepSources.h"
#include "sweep/qt/SweepModel.h"
#include "vault/qt/AppServices.h"

namespace bm {

SweepModel::Environment SweepModel::Environment::live(std::shared_ptr<const PathPolicy> paths,
                                                      const AppServices& services) {
  // Made before the return line moves `paths` away, since it needs the pointer too.
  const AppsEnvironment apps = liveAppsEnvironment(paths, services.trash);
  return live(std::move(paths), apps, services);
}

SweepModel::Environment SweepModel::Environment::live(std::shared_ptr<const PathPolicy> paths,
                                                      const AppsEnvironment& surroundings,
                                                      const AppServices& services) {
  // A copy, so the journal can be set for both the installer and the leftover source without
  // changing the caller's surroundings.
  AppsEnvironment apps = surroundings;
  apps.journal = &services.journal;
  Environment env;
  env.paths = paths;
  env.makeCleaningService = defaultCleaningServiceFactory(paths, services.trash);
  env.installers = std::make_shared<InstallerSweepSource>(std::make_shared<InstallerService>(apps));
  env.leftovers = std::make_shared<LeftoverSweepSource>(apps, &services.preferences);
  env.trash = &services.trash;
  env.journal = &services.journal;
  env.defaults = &services.preferences;
  env.workCenter = &services.workCenter;
  env.workers = &services.workers;
  env.now = [] { return Date::now(); };
  return env;
}

}  // namespace bm
