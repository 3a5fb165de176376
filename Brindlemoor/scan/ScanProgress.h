#pragma once

#include <cstdint>
#include <string>

#include "base/ProgressEvent.h"

namespace bm {

// "Scanning <path>", phase scanning, the given fraction.
ProgressEvent makeScanningProgress(const std::string& path, double fraction);

// "<count> items scanned" at `path`, with the count as data.
ProgressEvent makeCountProgress(const std::string& path, double fraction, uint64_t count);

// A big item found while scanning (no text: it is shown as a row).
ProgressEvent makeBigItemProgress(const std::string& path, uint64_t bytes);

// Fraction 1 and the phase's closing message ("Scan complete", ...).
ProgressEvent makeCompletionProgress(Phase phase, uint64_t bytes);

}  // namespace bm
