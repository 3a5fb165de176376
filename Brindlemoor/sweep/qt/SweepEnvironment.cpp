#include "cleanup/qt/DefaultCleaningService.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "sweep/qt/SweepModel.h"
#include "vault/qt/WorkCenter.h"

namespace bm {

SweepModel::Environment SweepModel::Environment::live() {
  Environment env;
  env.makeCleaningService = defaultCleaningServiceFactory();
  env.trash = &Trash::system();
  env.defaults = &PreferenceStore::shared();
  env.workCenter = &WorkCenter::shared();
  env.now = [] { return Date::now(); };
  return env;
}

}  // namespace bm
