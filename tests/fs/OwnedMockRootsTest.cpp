/*
 * Exercises the life of an owned mock root: creation, verification, use by the scope checks and
 * root resolution, and teardown, including when the tree was tampered with in between. A root
 * counts as owned when it lies directly in the temporary folder under the mock prefix, was
 * registered by this process and is still the same folder on disk; the tests break these
 * conditions one at a time. Registration is state of the whole process, so it is shared between
 * threads and would outlive a test. TearDown therefore unregisters through removeOwnedMockRoot,
 * which needs the root to verify first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "fs/CoreFileSystem.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "fs/OwnedMockRoots.h"
#include "fs/ScopeChecks.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::thrownBy;
using Paths = std::vector<std::string>;

const char* const kTreeFolders[] = {
    "cache/mozilla/firefox",   "cache/google-chrome",     "cache/thumbnails/normal",    "Caches/com.test.app1",
    "Caches/com.test.app2",    "cache/huggingface/hub",   "cache/torch/kernels",        "cache/pip/http",
    "npm/_cacache/content-v2", "gradle/caches/modules-2", "gradle/caches/transforms-4", "state/logs",
};

// Builds a spec that resolves to the direct children of the folder: for root/Caches that is the
// two com.test.app folders, not the files inside them.
PathSpec everythingIn(const std::string& folder) {
  PathSpec spec;
  spec.templatePath = folder;
  spec.pattern = "*";
  return spec;
}

class OwnedMockRootsTest : public test::HomeFixture {
 protected:
  // A root a test leaves registered (its test failed half-way) is emptied
  // and torn down, so the next test starts with none; never through a root
  // that no longer verifies.
  void TearDown() override {
    for (const std::string& root : made) {
      if (!isInsideOwnedMockRoot(root)) continue;
      if (test::pathExists(root + "-aside")) {  // a replacement test stopped half-way
        std::filesystem::remove_all(root);
        std::filesystem::rename(root + "-aside", root);
      }
      // Turns a root that fails verification into a test failure and leaves its folder untouched,
      // then goes on with the other roots.
      try {
        verifyOwnedMockRoot(root);
      } catch (const CleanerError& error) {
        ADD_FAILURE() << root << " left registered: " << error.message();
        continue;
      }
      // The entries are collected before deleting, because it is unspecified whether a directory
      // iterator notices changes made while it runs.
      std::vector<std::filesystem::path> inside;
      for (const auto& entry : std::filesystem::directory_iterator(root)) inside.push_back(entry.path());
      // Clears links and sensitive folders that the regular teardown would keep. The root itself
      // must stay, since removeOwnedMockRoot checks its identity before it unregisters it.
      for (const std::filesystem::path& entry : inside) std::filesystem::remove_all(entry);
      removeOwnedMockRoot(policy(), root);
    }
  }
  std::string create() {
    made.push_back(createOwnedMockRoot(policy()));
    return made.back();
  }
  // Holds roots that may already be gone; TearDown asks the register which of them still need
  // work.
  std::vector<std::string> made;
  int descriptorsBefore = test::openDescriptorCount();
};

TEST_F(OwnedMockRootsTest, CreationMakesTheTreeDirectlyInTheTemporaryFolderAndRegistersIt) {
  const std::string root = create();
  const std::string name = root.substr(root.rfind('/') + 1);
  // Asserted before the loop over the characters, so the part checked there is exactly the 36
  // after the prefix.
  ASSERT_EQ(name.size(), kMockRootPrefix.size() + 36);
  EXPECT_TRUE(name.starts_with(kMockRootPrefix));
  for (char c : name.substr(kMockRootPrefix.size()))
    EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << name;
  EXPECT_EQ(root.substr(0, root.rfind('/')), resolvedTemporaryDirectory());
  EXPECT_EQ(statPath(root)->mode & 07777, 0700u);
  uint64_t total = 0;
  for (const char* folder : kTreeFolders) {
    const std::string path = root + "/" + folder;
    EXPECT_EQ(statPath(path)->mode & 07777, 0700u) << folder;
    EXPECT_TRUE(isInsideOwnedMockRoot(path));
    EXPECT_EQ(ownedMockRootContaining(path), root);
    for (int i = 0; i < 5; ++i) {
      const std::string file = path + "/mock_file_" + std::to_string(i) + ".cache";
      const std::optional<FileStatus> status = statPath(file);
      ASSERT_TRUE(status) << file;
      EXPECT_EQ(status->size, (i + 1) * 102400u);
      EXPECT_EQ(status->mode & 07777, 0600u);
      total += status->size;
    }
  }
  // Twelve folders, each with files of 1 to 5 times 102400 bytes: 12 x 15 x 102400 = 18432000.
  EXPECT_EQ(total, 18432000u);
  // A trailing slash is accepted, and the answer comes back without it.
  EXPECT_EQ(verifyOwnedMockRoot(root + "/"), root);
  // The path begins with the same characters but names a sibling, so being inside must be decided
  // at a slash and not by a plain prefix match.
  EXPECT_FALSE(isInsideOwnedMockRoot(root + "x"));
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(OwnedMockRootsTest, AHealthyRootIsRemovedWholeAndUnregistered) {
  const std::string root = create();
  removeOwnedMockRoot(policy(), root);
  EXPECT_FALSE(test::pathExists(root));
  EXPECT_FALSE(isInsideOwnedMockRoot(root + "/npm/_cacache"));
  // The root itself is forgotten too, not just the paths below it.
  EXPECT_FALSE(ownedMockRootContaining(root));
  EXPECT_EQ(thrownBy([&] { verifyOwnedMockRoot(root); }).message(), "Mock root was not created by this process");
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

// The guard refuses the link before anything is opened, so that refusal is
// the first failure recorded; every folder above it stays, the rest goes.
TEST_F(OwnedMockRootsTest, ALinkPlantedInsideStaysAndKeepsTheRootRegistered) {
  const std::string root = create();
  const std::string folder = root + "/cache/torch/kernels";
  // The link points at a real file in the fixture home, so a teardown that followed it would
  // destroy something the test can check.
  const std::string target = tree.file("home/precious", "x");
  ASSERT_EQ(::symlink(target.c_str(), (folder + "/link").c_str()), 0);
  const CleanerError e = thrownBy([&] { removeOwnedMockRoot(policy(), root); });
  EXPECT_EQ(e.kind(), CleanerError::Kind::IoError);
  EXPECT_EQ(e.message(), "Symlinks are not allowed: " + folder + "/link");
  EXPECT_TRUE(test::pathExists(folder + "/link"));
  EXPECT_TRUE(test::pathExists(target));
  // The folder stays because of the link, yet its ordinary files are still removed.
  EXPECT_FALSE(test::pathExists(folder + "/mock_file_0.cache"));
  EXPECT_FALSE(test::pathExists(root + "/npm"));
  EXPECT_TRUE(isInsideOwnedMockRoot(folder));
  // A partly emptied root must go on verifying, or the second teardown further down could not
  // start.
  EXPECT_EQ(verifyOwnedMockRoot(root), root);
  // Once the link is gone, a later teardown finishes the job.
  ASSERT_EQ(::unlink((folder + "/link").c_str()), 0);
  removeOwnedMockRoot(policy(), root);
  EXPECT_FALSE(test::pathExists(root));
  EXPECT_FALSE(isInsideOwnedMockRoot(root));
}

TEST_F(OwnedMockRootsTest, AFolderWithASensitiveNameStaysAndKeepsTheRootRegistered) {
  const std::string root = create();
  const std::string folder = root + "/state/logs";
  ASSERT_EQ(::mkdir((folder + "/backups").c_str(), 0700), 0);
  const CleanerError e = thrownBy([&] { removeOwnedMockRoot(policy(), root); });
  EXPECT_EQ(e.kind(), CleanerError::Kind::IoError);
  // The folder named backups is passed over without an error. The first failure is removing
  // state/logs around it, so the message names that folder and not state or the root above it.
  EXPECT_EQ(e.message(), "Removing " + folder + ": " + systemErrorText(ENOTEMPTY));
  EXPECT_TRUE(test::pathExists(folder + "/backups"));
  EXPECT_FALSE(test::pathExists(folder + "/mock_file_0.cache"));
  EXPECT_TRUE(isInsideOwnedMockRoot(folder));
}

TEST_F(OwnedMockRootsTest, ARootThisProcessDidNotCreateIsRefused) {
  // The name and place are those of a real mock root; what it lacks is the registration. Both
  // calls must refuse it for that reason, before anything in it is touched.
  test::TempTree foreign(kMockRootPrefix);
  const std::string file = foreign.file("Caches/com.test.app1/f", "x");
  for (const auto& attempt : {std::function<void()>([&] { verifyOwnedMockRoot(foreign.root()); }),
                              std::function<void()>([&] { removeOwnedMockRoot(policy(), foreign.root()); })}) {
    const CleanerError e = thrownBy(attempt);
    EXPECT_EQ(e.kind(), CleanerError::Kind::SafetyViolation);
    EXPECT_EQ(e.message(), "Mock root was not created by this process");
  }
  EXPECT_TRUE(test::pathExists(file));
  EXPECT_FALSE(isInsideOwnedMockRoot(file));
  // Outside the home folder an unregistered root gets no access from its prefix either.
  EXPECT_EQ(thrownBy([&] { checkProtectedOrOutOfHome(policy(), file); }).message(),
            "Protected or out-of-home path: " + file);
}

TEST_F(OwnedMockRootsTest, OnlyFoldersDirectlyInTheTemporaryFolderWithThePrefixQualify) {
  // Carries the right prefix but lies inside the fixture tree, not directly in the temporary
  // folder.
  const std::string nested = tree.dir(std::string(kMockRootPrefix) + "nested");
  for (const std::string& path : {nested, tree.root(), home})
    EXPECT_EQ(thrownBy([&] { verifyOwnedMockRoot(path); }).message(), "Not an owned temporary mock root") << path;
  EXPECT_EQ(thrownBy([&] { removeOwnedMockRoot(policy(), home); }).message(), "Not an owned temporary mock root");
}

TEST_F(OwnedMockRootsTest, ARootReplacedUnderItsNameIsRefusedEverywhere) {
  const std::string root = create();
  const std::string file = root + "/Caches/com.test.app1/mock_file_0.cache";
  const std::string aside = root + "-aside";
  // The rename takes the original folder's inode along, so the folder made next under the old name
  // is a different one. Path and registration still match; identity alone tells them apart.
  ASSERT_EQ(::rename(root.c_str(), aside.c_str()), 0);
  ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root + "/Caches").c_str(), 0700), 0);
  const std::string changed = "Mock root is missing or its identity changed";
  EXPECT_EQ(thrownBy([&] { verifyOwnedMockRoot(root); }).message(), changed);
  EXPECT_EQ(thrownBy([&] { checkProtectedOrOutOfHome(policy(), root + "/Caches"); }).message(), changed);
  EXPECT_EQ(thrownBy([&] { removeOwnedMockRoot(policy(), root); }).message(), changed);
  std::vector<std::string> warnings;
  // Root resolution does not throw here: it returns no paths and passes the same message on as a
  // warning.
  EXPECT_EQ(CoreFileSystem::resolveRoots(policy(), everythingIn(root + "/Caches"), {}, warnings), Paths{});
  EXPECT_EQ(warnings, Paths{changed});
  EXPECT_TRUE(test::pathExists(root + "/Caches"));

  // The second half puts a symlink to the genuine folder in its place. A check that followed the
  // link would find the right identity, so it has to be refused for being a link. The folder must
  // be emptied and removed first, as symlink does not replace an existing name.
  ASSERT_EQ(::rmdir((root + "/Caches").c_str()), 0);
  ASSERT_EQ(::rmdir(root.c_str()), 0);
  ASSERT_EQ(::symlink(aside.c_str(), root.c_str()), 0);
  EXPECT_EQ(thrownBy([&] { verifyOwnedMockRoot(root); }).message(), "Symlinks are not allowed: " + root);
  EXPECT_EQ(thrownBy([&] { removeOwnedMockRoot(policy(), root); }).message(), "Symlinks are not allowed: " + root);
  EXPECT_TRUE(test::pathExists(aside + "/Caches/com.test.app1/mock_file_0.cache"));

  ASSERT_EQ(::unlink(root.c_str()), 0);
  // Works only after the link is gone, since a folder cannot be renamed over a symlink. The
  // original is back under its registered path with its old inode, so teardown accepts it again.
  ASSERT_EQ(::rename(aside.c_str(), root.c_str()), 0);
  EXPECT_TRUE(test::pathExists(file));
  removeOwnedMockRoot(policy(), root);
  EXPECT_FALSE(test::pathExists(root));
}

TEST_F(OwnedMockRootsTest, TheTeardownGuardKeepsEveryEntryInsideItsRoot) {
  const std::string root = create();
  const std::string link = root + "/npm/link";
  ASSERT_EQ(::symlink("/etc", link.c_str()), 0);
  // The root itself and a path that does not exist are allowed. The entry with x after the root's
  // name tests the slash boundary: it shares the root's characters but lies in another folder. The
  // link lies inside the root and is refused for its type.
  const struct {
    std::string path;
    std::string message;  // empty: allowed
  } cases[] = {
      {root, ""},
      {root + "/npm/_cacache", ""},
      {root + "/npm/missing", ""},
      {home + "/x", "Mock teardown escaped its owned root"},
      {root + "x/npm", "Mock teardown escaped its owned root"},
      {link, "Symlinks are not allowed: " + link},
  };
  for (const auto& c : cases) {
    if (c.message.empty()) {
      EXPECT_NO_THROW(mockTeardownGuard(c.path, root)) << c.path;
    } else {
      const CleanerError e = thrownBy([&] { mockTeardownGuard(c.path, root); });
      EXPECT_EQ(e.kind(), CleanerError::Kind::SafetyViolation) << c.path;
      EXPECT_EQ(e.message(), c.message);
    }
  }
  test::TempTree foreign(kMockRootPrefix);
  // The path does lie inside the given root, so it is the root that fails here: the guard checks
  // ownership as well as containment.
  EXPECT_EQ(thrownBy([&] { mockTeardownGuard(foreign.path("x"), foreign.root()); }).message(),
            "Mock root was not created by this process");
  ASSERT_EQ(::unlink(link.c_str()), 0);
}

// While a root is registered and verifies, the scope checks and root
// resolution read it as they read the home folder; once it is torn down,
// its place is out of scope again.
TEST_F(OwnedMockRootsTest, TheScopeChecksAcceptARegisteredRootUntilItIsRemoved) {
  const std::string root = create();
  const std::string file = root + "/Caches/com.test.app1/mock_file_0.cache";
  EXPECT_EQ(checkProtectedOrOutOfHome(policy(), file), file);
  EXPECT_EQ(checkProtectedOrOutOfHome(policy(), root), root);
  EXPECT_NO_THROW(classifyPathScope(policy(), root + "/Caches/com.test.app1"));
  EXPECT_NO_THROW(classifyPathScope(policy(), root + "/npm/_cacache/content-v2"));
  // Both paths passed or would pass as owned, but being inside a registered root does not make a
  // folder a cache.
  for (const std::string& refused : {root, root + "/state/logs"})
    EXPECT_EQ(thrownBy([&] { classifyPathScope(policy(), refused); }).message(),
              "Path is not a recognized cache: " + refused);
  // Registration opens the cache checks, not the one for app data.
  EXPECT_THROW(validateAppDataPath(policy(), root + "/Caches/com.test.app1"), CleanerError);
  std::vector<std::string> warnings;
  EXPECT_EQ(CoreFileSystem::resolveRoots(policy(), everythingIn(root + "/Caches"), {}, warnings),
            (Paths{root + "/Caches/com.test.app1", root + "/Caches/com.test.app2"}));
  EXPECT_TRUE(warnings.empty());

  removeOwnedMockRoot(policy(), root);
  EXPECT_EQ(thrownBy([&] { checkProtectedOrOutOfHome(policy(), file); }).message(),
            "Protected or out-of-home path: " + file);
  EXPECT_EQ(CoreFileSystem::resolveRoots(policy(), everythingIn(root + "/Caches"), {}, warnings), Paths{});
  // The vector was empty before the second resolution, so this is its single warning. It quotes
  // the spec as folder, slash and pattern.
  EXPECT_EQ(warnings, Paths{"Skipped path outside the user home and owned mock roots: " + root + "/Caches/*"});
}

// Two creations at once get their own roots and registrations while other
// threads look paths up; each teardown takes only its own.
TEST_F(OwnedMockRootsTest, RootsMadeAtOnceAreIndependent) {
  std::string first, second;
  std::atomic<bool> done = false;
  const std::string elsewhere = resolvedTemporaryDirectory() + "/x";
  // Keeps reading the register while others change it. The path is in the temporary folder but
  // belongs to no root, and the atomic flag ends the loop.
  std::thread reader([&] {
    while (!done) isInsideOwnedMockRoot(elsewhere);
  });
  // These call createOwnedMockRoot directly, because create appends to the fixture's vector, which
  // two threads must not do at once. Each thread writes its own string, read after the joins.
  std::thread a([&] { first = createOwnedMockRoot(policy()); });
  std::thread b([&] { second = createOwnedMockRoot(policy()); });
  a.join();
  b.join();
  made = {first, second};
  ASSERT_NE(first, second);
  EXPECT_EQ(verifyOwnedMockRoot(first), first);
  EXPECT_EQ(verifyOwnedMockRoot(second), second);
  // Removed by a thread that did not create it: ownership belongs to the process, not to the
  // creating thread.
  std::thread c([&] { removeOwnedMockRoot(policy(), first); });
  c.join();
  done = true;
  reader.join();
  EXPECT_FALSE(isInsideOwnedMockRoot(first));
  EXPECT_EQ(ownedMockRootContaining(second + "/npm"), second);
  removeOwnedMockRoot(policy(), second);
  EXPECT_FALSE(test::pathExists(first));
  EXPECT_FALSE(test::pathExists(second));
}

}  // namespace
}  // namespace bm
