#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/CleanerError.h"
#include "platform/FileStatus.h"
#include "support/ScopedMount.h"

namespace bm::test {

// Runs `body` and returns the CleanerError it throws (fails the test when none).
template <class F>
CleanerError thrownBy(F&& body) {
  try {
    body();
  } catch (const CleanerError& e) {
    return e;
  }
  ADD_FAILURE() << "nothing thrown";
  return CleanerError::ioError("<nothing thrown>");
}

// The bytes a file occupies on disk, as the walks count them.
inline uint64_t physicalBytes(const std::string& path) {
  auto status = statPath(path);
  return status ? status->blocks * 512 : 0;
}

// A file of `bytes` allocated bytes without writing them (fast for big sizes).
inline std::string allocatedFile(const std::string& path, off_t bytes) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0) << path;
  if (fd >= 0) {
    EXPECT_EQ(::posix_fallocate(fd, 0, bytes), 0) << path;
    ::close(fd);
  }
  return path;
}

}  // namespace bm::test
