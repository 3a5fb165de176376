#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "cleanup/ScanResult.h"
#include "cleanup/Target.h"
#include "fs/WorkHandout.h"

namespace bm {

class PathPolicy;
class ProgressCallback;

// Measures the enabled targets' enabled paths: bytes per target and per
// path, the total, the entries looked at and the warnings met. Reads only;
// never follows a link, stays in the mount holding each root, leaves out
// what a move cannot take to the home's Trash (another subvolume of the
// Trash's mount, a warning), and counts a
// multiply-linked file once across the whole measurement, in the first target
// and path that reach it. A folder two targets reach counts in the earlier
// one only, even when that one is not enabled, and a disabled path stays out
// of its own target: as a clean of the same selection plans it. The roots are walked side by side by the workers of
// one parallel walk; progress is told in target order. Throws CleanerError
// OperationCancelled when the callback (or the process-wide flag) cancels;
// anything skipped on the way is a warning. "~" and the protected places are
// those of `paths`; `handout` is how the workers share the walk.
ScanResult measureCatalogTargets(const PathPolicy& paths, const std::vector<Target>& targets,
                                 ProgressCallback& callback, WorkHandout handout = WorkHandout::whenIdle);

// Milliseconds since `start`, never negative.
uint64_t elapsedMilliseconds(std::chrono::steady_clock::time_point start);

}  // namespace bm
