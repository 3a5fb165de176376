#pragma once

#include <string>

#include "base/CleanerError.h"

namespace bm {

// One item a removal or a clean could not take, kept in its result (fs and
// cleanup results); a record, never thrown (the thrown errors are
// CleanerError and CleaningError).
struct CleanError {
  std::string path;
  std::string message;
  int error = 0;  // errno of the system call that failed on `path`, which the screens word; 0 otherwise

  // What `error` left at `path`, with its errno when a system call failed
  // there.
  static CleanError of(std::string path, const CleanerError& error) {
    const int code = error.path() == path ? error.systemError() : 0;
    return {std::move(path), error.message(), code};
  }

  bool operator==(const CleanError&) const = default;
};

}  // namespace bm
