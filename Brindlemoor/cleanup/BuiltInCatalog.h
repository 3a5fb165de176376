#pragma once

#include <vector>

#include "cleanup/CleanMode.h"
#include "cleanup/Target.h"

namespace bm {

// The 23 built-in cleanup targets in their fixed order, built anew on every
// call so a caller may change its copy. Only `requiresPermission` depends on
// the distribution (set for appStore). Target, path and app-group ids are
// stored by other subsystems and never change.
std::vector<Target> buildBuiltInCatalog(DistributionMode distribution);

}  // namespace bm
