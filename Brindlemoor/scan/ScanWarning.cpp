#include "scan/ScanWarning.h"

#include <unordered_set>

namespace bm {

ScanWarning ScanWarning::cannotRead(const std::string& path, const std::string& reason) {
  return {Kind::unreadable, path, "Cannot read " + path + ": " + reason};
}

ScanWarning ScanWarning::otherDisk(const std::string& path) {
  return {Kind::otherDisk, path, "Scan didn't enter " + path + ": another disk is mounted there"};
}

ScanWarning ScanWarning::tooDeep(int levels) {
  return {Kind::tooDeep, {}, "Scan skipped folders nested deeper than " + std::to_string(levels) + " levels"};
}

ScanWarning ScanWarning::timeLimit(const std::string& message) {
  return {Kind::timeLimit, {}, message};
}

std::vector<ScanWarning> orderedUnique(const std::vector<ScanWarning>& list) {
  std::vector<ScanWarning> result;
  std::unordered_set<std::string> seen;
  for (const ScanWarning& entry : list)
    if (seen.insert(entry.message).second) result.push_back(entry);
  return result;
}

}  // namespace bm
