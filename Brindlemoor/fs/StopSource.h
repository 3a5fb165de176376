#pragma once

#include <string>
#include <vector>

#include "base/CoreCancellationState.h"
#include "base/ProgressCallback.h"
#include "fs/CoreFileSystem.h"

namespace bm {

// The three stop sources a walk of the core can read, so one algorithm serves
// the twins that differ only in where they learn of a stop.
struct ClosureStop {
  const CancellationCheck& check;
  static constexpr bool polls = true;
  bool operator()() const { return check && check(); }
  std::vector<std::string> list(int fd, const std::string& path) const {
    return CoreFileSystem::readDirectoryNames(fd, path, check);
  }
  void throwIfCancelled(const std::exception& caught) const { CoreFileSystem::throwIfCancelled(caught, check); }
};

struct CoreStop {
  static constexpr bool polls = true;
  bool operator()() const { return CoreCancellationState::shared().isCancelled(); }
  std::vector<std::string> list(int fd, const std::string& path) const {
    return CoreFileSystem::readDirectoryNamesWithCoreCancellation(fd, path);
  }
  void throwIfCancelled(const std::exception& caught) const { CoreFileSystem::throwIfCoreCancelled(caught); }
};

// No source: never stops, but a cancellation met below is still passed on.
struct NoStop {
  static constexpr bool polls = false;
  bool operator()() const { return false; }
  std::vector<std::string> list(int fd, const std::string& path) const {
    return CoreFileSystem::readDirectoryNamesUnchecked(fd, path);
  }
  void throwIfCancelled(const std::exception& caught) const {
    if (auto* error = dynamic_cast<const CleanerError*>(&caught); error && error->isCancellation()) throw *error;
  }
};

// The stop test of a job that reports to `progress`: the core's cancellation
// or the caller's. `progress` must outlive the check.
inline CancellationCheck progressCancellation(ProgressCallback& progress) {
  return [&progress] { return CoreCancellationState::shared().isCancelled() || progress.isCancelled(); };
}

// Opens `name` under `parentFd` for listing and checks that the descriptor is
// the directory `expected` describes. Throws the error of "Opening directory"
// or SafetyViolation "Directory changed during traversal: " + path.
UniqueFd openVerifiedDirectory(int parentFd, const std::string& name, const std::string& path,
                               const FileStatus& expected);

// Whether `error` is the core's cancellation.
inline bool isCancellation(const std::exception& error) {
  auto* cleaner = dynamic_cast<const CleanerError*>(&error);
  return cleaner && cleaner->isCancellation();
}

}  // namespace bm
