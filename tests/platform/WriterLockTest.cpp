#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/WriterLock.h"
#include "support/ProcessHelpers.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// What the lock says of a folder that takes no new file.
std::string problemIn(const std::string& folder) {
  UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const WriterLock lock = takeWriterLock(opened.get(), "journal.lock", folder + "/journal.lock");
  return lock.state == WriterLock::State::refused ? lock.problem : "not refused";
}

// A state folder without its lock file that takes no new file (a read-only
// mount, or no right to write in it) is said to be read-only, never to
// "keep changing".
TEST(WriterLockTest, AFolderThatTakesNoNewFileIsSaidToBeReadOnly) {
  test::TempTree tree;
  if (::geteuid() == 0) {
    const std::string folder = tree.dir("mounted");
    test::ScopedBindMount bind(folder, folder);
    ASSERT_TRUE(bind.mounted()) << bind.whyNot();
    ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    EXPECT_EQ(problemIn(folder),
              folder + "/journal.lock cannot be made: its folder is read-only (Read-only file system)");
  }
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  ::chmod(tree.root().c_str(), 0755);
  const std::string folder = tree.dir("kept", 0500);
  test::giveToUnprivilegedUser(folder);
  std::string why;
  ASSERT_TRUE(test::runUnprivileged(
      [&] {
        const std::string problem = problemIn(folder);
        if (problem ==
            folder + "/journal.lock cannot be made: its folder is read-only for this user (Permission denied)")
          return true;
        std::fprintf(stderr, "the lock said: %s\n", problem.c_str());
        return false;
      },
      &why))
      << why;
}

}  // namespace
}  // namespace bm
