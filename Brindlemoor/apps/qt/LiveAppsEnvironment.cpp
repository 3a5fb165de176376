#include "apps/qt/LiveAppsEnvironment.h"

#include "platform/qt/MainThread.h"

namespace bm {

AppsEnvironment liveAppsEnvironment() {
  watchApplicationQuit();
  AppsEnvironment environment = AppsEnvironment::live();
  environment.onMain = [](const std::function<void()>& step) { runOnMainThreadAndWait(step); };
  return environment;
}

}  // namespace bm
