#include "apps/qt/LiveAppsEnvironment.h"

namespace bm {

AppsEnvironment liveAppsEnvironment(std::shared_ptr<const PathPolicy> paths) {
  return AppsEnvironment::live(std::move(paths));
}

}  // namespace bm
