#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace bm::test {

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
