#pragma once

#include <optional>

#include "disk/SystemDataPart.h"
#include "kit/BMColor.h"

namespace bm {

// The colour of a kind's bar segment and swatch; none for the hatched kind
// (snapshots).
std::optional<BMAdaptiveColor> systemDataTint(SystemDataPart::Kind kind);
bool isHatched(SystemDataPart::Kind kind);

}  // namespace bm
