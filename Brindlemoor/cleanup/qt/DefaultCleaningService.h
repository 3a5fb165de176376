#pragma once

#include <functional>
#include <memory>

namespace bm {

class CleaningService;

// The service of each caches-page run in the app: the live file-system
// engine and moves into the user's Trash, all on the run's worker.
std::function<std::shared_ptr<CleaningService>()> defaultCleaningServiceFactory();

}  // namespace bm
