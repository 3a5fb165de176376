/*
 * Sorts stably by a strict comparison: sizes 5, 9, 5 become 9, 5, 5.
 */
#include "cleanup/Target.h"

#include <algorithm>

namespace bm {

void sortTargetsLargestFirst(std::vector<Target>& targets) {
  std::stable_sort(targets.begin(), targets.end(),
                   [](const Target& a, const Target& b) { return a.estimatedBytes > b.estimatedBytes; });
}

}  // namespace bm
