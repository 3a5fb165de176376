#pragma once

#include <vector>

#include "cleanup/CleanPlan.h"
#include "cleanup/Target.h"
#include "platform/CloneAttributes.h"

namespace bm {

class PathPolicy;
class ProgressCallback;

// Turns the chosen targets into the exact Trash items of a clean. A root
// that can move whole is one item; a preserved root (a Caches folder) or a
// folder holding something that must stay is opened and planned entry by
// entry, eight levels deep at most; a root that would split into more than
// 2000 (preserved) or 500 items stays whole in place. Changes nothing on
// disk. Throws CleanerError OperationCancelled; other problems are errors
// of the plan. "~" and the protected places are those of `paths`; what an
// item frees is measured through `clones`.
CleanPlan buildCleanPlan(const PathPolicy& paths, const std::vector<Target>& targets, ProgressCallback& callback,
                         CloneAttributeReader& clones = CloneAttributeReader::live());

// The same items without measuring what each frees (its freeable bytes are
// its physical ones, as is the plan's figure): what a clean would move, told
// before one runs.
CleanPlan buildCleanPlanItems(const PathPolicy& paths, const std::vector<Target>& targets, ProgressCallback& callback);

// The final items: shallower first (then by path, planning order kept for
// equals), anything inside or equal to a kept item dropped (letter case
// ignored), the rest sorted by path.
std::vector<CleanPath> orderAndPrune(std::vector<CleanPath> items);

}  // namespace bm
