#pragma once

#include <cstdint>
#include <string>

#include "base/ProgressEvent.h"

namespace bm {

// Walking `path`, phase scanning, the given fraction.
ProgressEvent makeScanningProgress(const std::string& path, double fraction);

// `count` items scanned so far, walking `path`.
ProgressEvent makeCountProgress(const std::string& path, double fraction, uint64_t count);

// A big item found while scanning (it is shown as a row).
ProgressEvent makeBigItemProgress(const std::string& path, uint64_t bytes);

// Fraction 1: the phase is finished.
ProgressEvent makeCompletionProgress(Phase phase, uint64_t bytes);

}  // namespace bm
