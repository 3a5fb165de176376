#pragma once

#include <compare>
#include <string>
#include <vector>

namespace bm {

// Something a home walk could not measure, as a record: the model acts on
// the kind and the path; whoever shows one words it.
struct ScanWarning {
  enum class Kind {
    unreadable,  // a folder or item that could not be opened or read
    otherDisk,   // another disk is mounted there; not entered
    tooDeep,     // folders nested deeper than the walk goes
    timeLimit,   // the walk stopped at its time limit
  };
  Kind kind = Kind::unreadable;
  std::string path;    // the place it concerns; empty when none
  std::string reason;  // unreadable: the system's text for the failure
  int levels = 0;      // tooDeep: the depth the walk did not go past

  bool operator==(const ScanWarning&) const = default;
  auto operator<=>(const ScanWarning&) const = default;

  static ScanWarning cannotRead(const std::string& path, const std::string& reason);
  static ScanWarning otherDisk(const std::string& path);
  static ScanWarning tooDeep(int levels);
  static ScanWarning timeLimit();
};

// The warnings without repeats (equal records), each where it first appeared.
std::vector<ScanWarning> orderedUnique(const std::vector<ScanWarning>& list);

}  // namespace bm
