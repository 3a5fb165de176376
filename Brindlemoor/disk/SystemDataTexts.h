#pragma once

#include <cstdint>

#include "disk/SystemDataBreakdown.h"
#include "disk/SystemDataPart.h"

namespace bm::SystemData {

// The parts of a breakdown with their words. Every text of System Data lives
// here: the kinds this system measures say what they hold on it, and the
// rest keep their wording with the system's names.

// A part measured in bytes (every kind but other accounts and unexplained).
SystemDataPart sizedPart(SystemDataPart::Kind kind, uint64_t bytes);
SystemDataPart otherAccountsPart(int64_t count);
// `homeScanStopped` gives homeIncomplete its reason (the breakdown's field
// of that name).
SystemDataPart unexplainedPart(uint64_t bytes, SystemDataBreakdown::Completeness completeness,
                               bool homeScanStopped = true);

}  // namespace bm::SystemData
