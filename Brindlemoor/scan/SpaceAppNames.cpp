/*
 * Turns an app identifier into a display name by locating the app and then naming what is at that
 * path, with the outcome cached by lower-cased identifier.
 */
#include "scan/SpaceAppNames.h"

#include <exception>

#include "platform/ApplicationDirectory.h"
#include "platform/Unicode.h"

namespace bm {

SpaceAppNames::SpaceAppNames(const std::string& home)
    : SpaceAppNames([directory = ApplicationDirectory(ApplicationDirectory::defaultEntryFolders(home))](
                        const std::string& appId) { return directory.entryPath(appId); },
                    [](const std::string& path) { return ApplicationDirectory::displayName(path); }) {}

SpaceAppNames::SpaceAppNames(Locate locate, NameAt nameAt) : locate_(std::move(locate)), nameAt_(std::move(nameAt)) {}

std::optional<std::string> SpaceAppNames::displayName(const std::string& appId) {
  const std::string key = lowercased(appId);
  {
    // The lock is released before the lookup, so two threads missing the same key may both do it;
    // the later write stays.
    std::lock_guard guard(lock_);
    if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second;
  }
  std::optional<std::string> name;
  try {
    if (std::optional<std::string> path = locate_(appId)) {
      std::string shown = nameAt_(*path);
      // An empty name leaves the result unset, and that is cached as well.
      if (!shown.empty()) name = std::move(shown);
    }
  } catch (const std::exception&) {
    // A failed lookup is the answer "no app", remembered like any other.
  }
  std::lock_guard guard(lock_);
  cache_[key] = name;
  return name;
}

}  // namespace bm
