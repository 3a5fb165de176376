#pragma once

#include <string>
#include <vector>

namespace bm {

// Something a home walk could not measure, as data: the model acts on the
// kind and the path, and shows the message as it is.
struct ScanWarning {
  enum class Kind {
    unreadable,  // a folder or item that could not be opened or read
    otherDisk,   // another disk is mounted there; not entered
    tooDeep,     // folders nested deeper than the walk goes
    timeLimit,   // the walk stopped at its time limit
  };
  Kind kind = Kind::unreadable;
  std::string path;     // the place it concerns; empty when none
  std::string message;  // the text shown to the user

  bool operator==(const ScanWarning&) const = default;

  // "Cannot read <path>: <reason>".
  static ScanWarning cannotRead(const std::string& path, const std::string& reason);
  // "Scan didn't enter <path>: another disk is mounted there".
  static ScanWarning otherDisk(const std::string& path);
  // "Scan skipped folders nested deeper than <levels> levels".
  static ScanWarning tooDeep(int levels);
  static ScanWarning timeLimit(const std::string& message);
};

// The warnings without repeats of a message, each where it first appeared.
std::vector<ScanWarning> orderedUnique(const std::vector<ScanWarning>& list);

}  // namespace bm
