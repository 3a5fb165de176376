#include "apps/qt/LiveAppsEnvironment.h"

namespace bm {

AppsEnvironment liveAppsEnvironment() {
  return AppsEnvironment::live();
}

}  // namespace bm
