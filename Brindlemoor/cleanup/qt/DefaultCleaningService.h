#pragma once

#include <functional>
#include <memory>

namespace bm {

class CleaningService;
class PathPolicy;
class Trash;

// The service of each caches-page run in the app: the live file-system
// engine for the home of `paths` and moves into that home's `trash`, all on
// the run's worker.
std::function<std::shared_ptr<CleaningService>()> defaultCleaningServiceFactory(std::shared_ptr<const PathPolicy> paths,
                                                                                Trash& trash);

}  // namespace bm
