#include "cleanup/qt/DefaultCleaningService.h"

#include "cleanup/CleaningService.h"
#include "cleanup/qt/MainThreadRunner.h"

namespace bm {

std::function<std::shared_ptr<CleaningService>()> defaultCleaningServiceFactory() {
  watchApplicationQuit();
  return [] {
    return std::make_shared<CleaningService>(liveCleaningEngine(), recycleIntoTrash(), runCleaningStepOnMainThread);
  };
}

}  // namespace bm
