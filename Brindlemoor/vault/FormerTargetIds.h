#pragma once

#include <string>

namespace bm {

// Catalogue target ids that were renamed: files written before the rename
// (the journal, the sweep's skipped targets, the scan and clean choices)
// still hold the former ids. Gives the current id for a former one and any
// other id unchanged.
std::string currentTargetId(std::string id);

}  // namespace bm
