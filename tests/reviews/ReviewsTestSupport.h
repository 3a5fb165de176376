#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FileStatus.h"
#include "reviews/DuplicateModel.h"
#include "scan/ReviewTierWalker.h"
#include "support/TempTree.h"

namespace bm::test {

constexpr size_t kMiB = 1024 * 1024;

// `bytes` bytes of a pattern that depends on `seed`, so files of one seed are
// equal and files of different seeds differ everywhere.
inline std::string patterned(size_t bytes, unsigned seed) {
  std::string data(bytes, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < bytes; ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = static_cast<char>(x >> 16);
  }
  return data;
}

// The walk's record of a path as it is now.
inline ReviewCandidate candidateAt(const std::string& path) {
  std::optional<FileStatus> status = statPath(path);
  if (!status) throw std::runtime_error("no file " + path);
  return reviewCandidateOf(path, *status);
}

inline DuplicateCandidates candidatesOf(const std::vector<std::string>& paths, const std::string& home) {
  DuplicateCandidates made;
  made.scope = {home, home};
  made.started = Date::now();
  for (const std::string& path : paths) made.walk.candidates.push_back(candidateAt(path));
  made.walk.nodeCount = paths.size();
  return made;
}

// A sparse file of `bytes` bytes: cheap to make, reads as zeros.
inline std::string sparseFile(TempTree& tree, const std::string& relative, off_t bytes) {
  const std::string path = tree.file(relative);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::ftruncate(fd, bytes) != 0) throw std::runtime_error("truncate " + path);
  ::close(fd);
  return path;
}

}  // namespace bm::test
