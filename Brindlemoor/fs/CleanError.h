#pragma once

#include <string>

namespace bm {

// One item a removal or a clean could not take, kept in its result (fs and
// cleanup results); a record, never thrown (the thrown errors are
// CleanerError and CleaningError).
struct CleanError {
  std::string path;
  std::string message;
  bool operator==(const CleanError&) const = default;
};

}  // namespace bm
