#pragma once

#include <cstdint>
#include <string>

#include "base/ProgressEvent.h"

namespace bm {

// "Scanning <path>", phase scanning, the given fraction.
ProgressEvent makeScanningProgress(const std::string& path, double fraction);

// Fraction 1 and the phase's closing message ("Scan complete", ...).
ProgressEvent makeCompletionProgress(Phase phase, uint64_t bytes);

}  // namespace bm
