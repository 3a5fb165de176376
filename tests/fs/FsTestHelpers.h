#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cleanup/CleanerError.h"
#include "platform/FileStatus.h"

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

// A mount on a folder for the life of the object (root only).
class ScopedMount {
 public:
  ScopedMount(const char* source, std::string where, const char* type, unsigned long flags, const char* options)
      : where_(std::move(where)) {
    mounted_ = ::mount(source, where_.c_str(), type, flags, options) == 0;
    if (!mounted_) why_ = std::string("cannot mount here: ") + std::strerror(errno);
  }
  ~ScopedMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& whyNot() const { return why_; }

 private:
  std::string where_;
  bool mounted_ = false;
  std::string why_;
};

// A small tmpfs: another device.
class ScopedTmpfs : public ScopedMount {
 public:
  explicit ScopedTmpfs(std::string where) : ScopedMount("none", std::move(where), "tmpfs", 0, "size=4m") {}
};

// A folder bind-mounted onto another: the same device on both sides, only the
// mount differs.
class ScopedBindMount : public ScopedMount {
 public:
  ScopedBindMount(const std::string& source, std::string where)
      : ScopedMount(source.c_str(), std::move(where), nullptr, MS_BIND, nullptr) {}
};

}  // namespace bm::test
