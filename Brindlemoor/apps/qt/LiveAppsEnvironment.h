#pragma once

#include "apps/AppsEnvironment.h"

namespace bm {

// The apps services' surroundings in the app: the live folders, the user's
// Trash and the shared journal.
AppsEnvironment liveAppsEnvironment();

}  // namespace bm
