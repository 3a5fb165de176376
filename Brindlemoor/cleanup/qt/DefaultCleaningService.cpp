#include "cleanup/qt/DefaultCleaningService.h"

#include "cleanup/CleaningService.h"

namespace bm {

std::function<std::shared_ptr<CleaningService>()> defaultCleaningServiceFactory() {
  return [] { return std::make_shared<CleaningService>(liveCleaningEngine()); };
}

}  // namespace bm
