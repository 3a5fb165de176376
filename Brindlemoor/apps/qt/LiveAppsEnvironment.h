#pragma once

#include <memory>

#include "apps/AppsEnvironment.h"

namespace bm {

// The apps services' surroundings in the app: the live folders of the home
// of `paths` and the user's Trash (the caller gives the journal). Run over a
// fixture ($BM_SYSTEM_ROOT), the app plans leftovers by the tour's clock
// below.
AppsEnvironment liveAppsEnvironment(std::shared_ptr<const PathPolicy> paths, Trash& trash);

// The same over a fixture home made moments ago, as the tour draws it: the
// clock that plans leftovers runs three days ahead, also where no fixture
// system tree is given, so the rule that holds back what changed in the last
// day lets the fixture's leftovers show, alike in the Apps screen and in the
// Sweep.
AppsEnvironment fixtureAppsEnvironment(std::shared_ptr<const PathPolicy> paths, Trash& trash);

}  // namespace bm
