#include "apps/qt/LiveAppsEnvironment.h"
#include "cleanup/qt/DefaultCleaningService.h"
#include "fs/PathPolicy.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "sweep/AppsSweepSources.h"
#include "sweep/qt/SweepModel.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/WorkCenter.h"

namespace bm {

SweepModel::Environment SweepModel::Environment::live(std::shared_ptr<const PathPolicy> paths) {
  const AppsEnvironment apps = liveAppsEnvironment(paths);
  return live(std::move(paths), apps);
}

SweepModel::Environment SweepModel::Environment::live(std::shared_ptr<const PathPolicy> paths,
                                                      const AppsEnvironment& apps) {
  Environment env;
  env.paths = paths;
  env.makeCleaningService = defaultCleaningServiceFactory(paths);
  env.installers = std::make_shared<InstallerSweepSource>(std::make_shared<InstallerService>(apps));
  env.leftovers = std::make_shared<LeftoverSweepSource>(apps);
  env.trash = &Trash::system();
  env.journal = &ReclaimJournal::shared();
  env.defaults = &PreferenceStore::shared();
  env.workCenter = &WorkCenter::shared();
  env.now = [] { return Date::now(); };
  return env;
}

}  // namespace bm
