#pragma once

#include <cstdint>

#include "disk/SystemDataBreakdown.h"
#include "disk/SystemDataPart.h"

namespace bm::SystemData {

// The parts of a breakdown with their names and explanations, which the
// System Data screens and the assistant's facts both show. The sentences
// about a breakdown (headline, summary, footnotes, counts) are worded by the
// screens (screens/systemdata/SystemDataWords).

// A part measured in bytes (every kind but other accounts and unexplained).
SystemDataPart sizedPart(SystemDataPart::Kind kind, uint64_t bytes);
SystemDataPart otherAccountsPart(int64_t count);
// `homeScanStopped` gives homeIncomplete its reason (the breakdown's field
// of that name).
SystemDataPart unexplainedPart(uint64_t bytes, SystemDataBreakdown::Completeness completeness,
                               bool homeScanStopped = true);

}  // namespace bm::SystemData
