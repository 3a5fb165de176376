/*
 * Adds up the items' byte figures; a sum too large for uint64_t stays at its maximum instead of
 * wrapping.
 */
#include "cleanup/CleanPlan.h"

#include "base/SaturatingAdd.h"

namespace bm {

CleanPlan CleanPlan::summed(std::vector<CleanPath> paths, std::vector<CleanError> errors) {
  uint64_t total = 0;
  // Must come before `paths` is moved from below.
  for (const CleanPath& p : paths) total = saturatingAdd(total, p.freeableBytes);
  return CleanPlan{std::move(paths), std::move(errors), total};
}

uint64_t CleanPlan::physicalTotal() const {
  uint64_t total = 0;
  for (const CleanPath& p : paths) total = saturatingAdd(total, p.physicalBytes);
  return total;
}

}  // namespace bm
