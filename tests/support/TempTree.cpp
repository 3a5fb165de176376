/*
 * Builds a temporary folder tree for a test, removes it again, and offers a few helpers to look at
 * files and descriptors. The builders turn a relative path into one under the root, make the
 * missing parents, create the entry and return its absolute path. A failed step throws with the
 * system's reason, so a test does not go on with half a fixture. The destructor walks the tree
 * twice, first to regain access and then to delete.
 */
#include "support/TempTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace bm::test {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Adds the owner's read, write and search bits to folders, so 0055 becomes 0755. Files are left
// alone, since removing one depends on its folder's permissions.
int makeWritable(const char* path, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR || type == FTW_DP) chmod(path, (st->st_mode & 07777) | 0700);
  return 0;
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP || type == FTW_D || type == FTW_DNR)
    rmdir(path);
  else
    unlink(path);
  return 0;
}

}  // namespace

TempTree::TempTree(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which gives /tmp/bm-test-XXXXXX by default.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in a null byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) fail("mkdtemp", pattern);
  // The fixture root is seen through its real path, as the code under test sees it.
  char* real = realpath(buffer.data(), nullptr);
  root_ = real ? real : buffer.data();
  // realpath allocated this and root_ holds a copy; freeing null does nothing.
  std::free(real);
}

TempTree::~TempTree() {
  if (kept_) return;
  nftw(root_.c_str(), makeWritable, 64, FTW_PHYS);
  // FTW_DEPTH visits contents before their folder, as rmdir takes only empty ones. FTW_PHYS keeps
  // both walks from following links out of the tree.
  nftw(root_.c_str(), removeEntry, 64, FTW_PHYS | FTW_DEPTH);
}

std::string TempTree::path(std::string_view relative) const {
  if (relative.empty()) return root_;
  return root_ + "/" + std::string(relative);
}

void TempTree::makeParents(const std::string& absolute) {
  // Makes each folder that ends at a slash after the root, and leaves the last name to the caller.
  // With root /tmp/t, the path /tmp/t/a/b/c makes /tmp/t/a and then /tmp/t/a/b. For the root
  // itself the search starts past the end and finds nothing.
  for (size_t slash = root_.size() + 1; (slash = absolute.find('/', slash)) != std::string::npos; ++slash) {
    std::string parent = absolute.substr(0, slash);
    if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir", parent);
  }
}

std::string TempTree::dir(std::string_view relative, mode_t mode) {
  std::string p = path(relative);
  makeParents(p);
  if (mkdir(p.c_str(), mode) != 0 && errno != EEXIST) fail("mkdir", p);
  // mkdir's mode is cut by the umask and ignored for an existing folder; chmod sets it exactly.
  chmod(p.c_str(), mode);
  return p;
}

std::string TempTree::file(std::string_view relative, std::string_view content, mode_t mode) {
  std::string p = path(relative);
  makeParents(p);
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) fail("open", p);
  size_t done = 0;
  // write may take fewer bytes than asked, so it goes on from where it stopped.
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      ::close(fd);
      fail("write", p);
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // Set after writing, for the umask and for a file that already existed.
  chmod(p.c_str(), mode);
  return p;
}

std::string TempTree::sizedFile(std::string_view relative, size_t bytes) {
  return file(relative, std::string(bytes, 'x'));
}

std::string TempTree::symlink(std::string_view target, std::string_view relative) {
  std::string p = path(relative);
  makeParents(p);
  // The target is stored as given and need not exist, whereas hardlink looks up its existing file
  // under the root.
  if (::symlink(std::string(target).c_str(), p.c_str()) != 0) fail("symlink", p);
  return p;
}

std::string TempTree::hardlink(std::string_view existing, std::string_view relative) {
  std::string p = path(relative);
  makeParents(p);
  if (::link(path(existing).c_str(), p.c_str()) != 0) fail("link", p);
  return p;
}

void TempTree::setTimes(std::string_view relative, double accessed, double modified) {
  auto toSpec = [](double s) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(s);
    // The fraction becomes nanoseconds: 1.5 gives 1 s and 500,000,000 ns.
    t.tv_nsec = static_cast<long>((s - static_cast<double>(t.tv_sec)) * 1e9);
    return t;
  };
  timespec times[2] = {toSpec(accessed), toSpec(modified)};
  std::string p = path(relative);
  // AT_SYMLINK_NOFOLLOW sets the times of a link itself.
  if (utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) fail("utimensat", p);
}

int openDescriptorCount() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int count = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++count;
  closedir(d);
  return count - 1;  // the listing's own descriptor
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool pathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link exists too.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace bm::test
