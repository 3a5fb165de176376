/*
 * Builds warning records that fill only the fields their kind uses and drops repeats from a list;
 * since unused fields hold fixed values, two reports of the same problem compare equal and
 * collapse.
 */
#include "scan/ScanWarning.h"

#include <set>

namespace bm {

ScanWarning ScanWarning::cannotRead(const std::string& path, const std::string& reason) {
  return {Kind::unreadable, path, reason, 0};
}

ScanWarning ScanWarning::otherDisk(const std::string& path) {
  return {Kind::otherDisk, path, {}, 0};
}

ScanWarning ScanWarning::tooDeep(int levels) {
  return {Kind::tooDeep, {}, {}, levels};
}

ScanWarning ScanWarning::timeLimit() {
  return {Kind::timeLimit, {}, {}, 0};
}

std::vector<ScanWarning> orderedUnique(const std::vector<ScanWarning>& list) {
  std::vector<ScanWarning> result;
  std::set<ScanWarning> seen;
  for (const ScanWarning& entry : list)
    if (seen.insert(entry).second) result.push_back(entry);
  return result;
}

}  // namespace bm
