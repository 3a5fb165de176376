#pragma once

#include <functional>
#include <memory>

namespace bm {

class CleaningService;

// The service of each caches-page run in the app: the live file-system
// engine, moves into the user's Trash, and the exclusions check, the move and
// the journal append on the Qt main thread. Make it on the main thread.
std::function<std::shared_ptr<CleaningService>()> defaultCleaningServiceFactory();

}  // namespace bm
