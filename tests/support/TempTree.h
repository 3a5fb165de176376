#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace bm::test {

// A temporary folder tree owned by one test. Paths given to the helpers are
// relative to the root; missing parent folders are created. The tree is
// removed (permissions restored first) when the object goes away.
class TempTree {
 public:
  explicit TempTree(std::string_view prefix = "bm-test-");
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  // Leaves the tree on disk when the object goes (a fixture made for
  // another program).
  void keep() { kept_ = true; }
  std::string path(std::string_view relative) const;

  // Each returns the absolute path it made.
  std::string dir(std::string_view relative, mode_t mode = 0755);
  std::string file(std::string_view relative, std::string_view content = {}, mode_t mode = 0644);
  // A file of `bytes` bytes of real data (so it occupies blocks).
  std::string sizedFile(std::string_view relative, size_t bytes);
  std::string symlink(std::string_view target, std::string_view relative);
  std::string hardlink(std::string_view existing, std::string_view relative);

  // Sets access and modification times, in seconds since 1970.
  void setTimes(std::string_view relative, double accessed, double modified);

 private:
  void makeParents(const std::string& absolute);
  std::string root_;
  bool kept_ = false;
};

// Number of open descriptors of this process (entries of /proc/self/fd).
int openDescriptorCount();

// Reads a whole file; throws std::runtime_error when it cannot.
std::string readFile(const std::string& path);

bool pathExists(const std::string& path);  // lstat succeeds

// The names in a folder but "." and "..", sorted; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);

}  // namespace bm::test
