#pragma once

#include <memory>

#include "apps/AppsEnvironment.h"

namespace bm {

// The apps services' surroundings in the app: the live folders of the home
// of `paths`, the user's Trash and the shared journal.
AppsEnvironment liveAppsEnvironment(std::shared_ptr<const PathPolicy> paths);

}  // namespace bm
