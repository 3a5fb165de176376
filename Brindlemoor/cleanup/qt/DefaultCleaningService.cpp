/*
 * Makes a factory that builds a new CleaningService on each call; the factory shares `paths` but
 * only refers to `trash`, which must outlive it.
 */
#include "cleanup/qt/DefaultCleaningService.h"

#include "cleanup/CleaningService.h"
#include "fs/PathPolicy.h"
#include "platform/Trash.h"

namespace bm {

std::function<std::shared_ptr<CleaningService>()> defaultCleaningServiceFactory(std::shared_ptr<const PathPolicy> paths,
                                                                                Trash& trash) {
  return [paths, &trash] { return std::make_shared<CleaningService>(liveCleaningEngine(paths), &trash); };
}

}  // namespace bm
