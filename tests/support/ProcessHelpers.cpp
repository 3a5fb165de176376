#include "support/ProcessHelpers.h"

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace bm::test {
namespace {
constexpr uid_t kNobody = 65534;

int chownEntry(const char* path, const struct stat*, int, struct FTW*) {
  lchown(path, kNobody, kNobody);
  return 0;
}
}  // namespace

bool runUnprivileged(const std::function<bool()>& body, std::string* whyNot) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    if (whyNot) *whyNot = "fork failed";
    return false;
  }
  if (pid == 0) {
    if (geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
    }
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (whyNot)
    *whyNot =
        WIFEXITED(status) && WEXITSTATUS(status) == 3 ? "could not drop privileges" : "checks failed in the child";
  return false;
}

bool permissionsAreEnforced() {
  char dir[] = "/tmp/bm-perm-XXXXXX";
  if (!mkdtemp(dir)) return false;
  chmod(dir, 0777);
  std::string file = std::string(dir) + "/locked";
  int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0000);
  if (fd >= 0) close(fd);
  bool enforced = runUnprivileged([&] { return open(file.c_str(), O_RDONLY) < 0; });
  unlink(file.c_str());
  rmdir(dir);
  return enforced;
}

void giveToUnprivilegedUser(const std::string& path) {
  if (geteuid() != 0) return;
  nftw(path.c_str(), chownEntry, 64, FTW_PHYS);
}

}  // namespace bm::test
