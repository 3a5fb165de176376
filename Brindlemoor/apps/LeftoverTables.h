#pragma once

#include <vector>

#include "apps/LeftoverModel.h"

namespace bm {

// The sixteen places below the Library where apps keep data, in their fixed
// order. A new list at every call.
std::vector<LeftoverLocation> leftoverLocations();

// The per-app rules for apps whose data lies under other names, or that are
// not looked for in some places. A new list at every call.
std::vector<AppOverride> appOverrides();

}  // namespace bm
