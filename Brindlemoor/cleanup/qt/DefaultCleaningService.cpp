#include "cleanup/qt/DefaultCleaningService.h"

#include "cleanup/CleaningService.h"
#include "fs/PathPolicy.h"
#include "platform/Trash.h"

namespace bm {

std::function<std::shared_ptr<CleaningService>()> defaultCleaningServiceFactory(
    std::shared_ptr<const PathPolicy> paths) {
  return
      [paths] { return std::make_shared<CleaningService>(liveCleaningEngine(paths), &Trash::forHome(paths->paths())); };
}

}  // namespace bm
