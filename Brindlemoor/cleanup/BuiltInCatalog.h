#pragma once

#include <vector>

#include "cleanup/CleanMode.h"
#include "cleanup/Target.h"

namespace bm {

// The 24 built-in cleanup targets of a Linux home in their fixed order,
// built anew on every call so a caller may change its copy. Only
// `requiresPermission` depends on the distribution (set for flatpak).
// Target, path and app-group ids are stored by other subsystems and never
// change; an id dropped with its data is never given to other data.
std::vector<Target> buildBuiltInCatalog(DistributionMode distribution);

}  // namespace bm
