#pragma once

#include "apps/AppsEnvironment.h"

namespace bm {

// The apps services' surroundings in the app: the live folders, the user's
// Trash, the shared journal, and the move and journal steps on the Qt main
// thread (refused once the application is quitting).
AppsEnvironment liveAppsEnvironment();

}  // namespace bm
