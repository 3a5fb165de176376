#pragma once

#include <exception>
#include <string>

namespace bm {

// Why a job's work ended without a value, for the model to word: the
// project's cancellation, a failed system call (its errno, and the path when
// the error names one), or anything else.
struct JobFailure {
  enum class Kind { cancelled, systemError, other };

  Kind kind = Kind::other;
  int systemError = 0;
  std::string path;
  // The thrown text, kept only for an error with no record of its own;
  // empty when what was thrown was no std::exception.
  std::string thrownText;

  // The record of `thrown` (not null).
  static JobFailure of(const std::exception_ptr& thrown);

  bool operator==(const JobFailure&) const = default;
};

}  // namespace bm
