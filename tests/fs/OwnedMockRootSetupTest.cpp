/*
 * Creates mock cache trees in the temporary folder, tears them down again and checks both the disk
 * and the register of roots this process owns. Tests call create, which remembers each root in the
 * fixture, then removeOwnedMockRoot or mockTeardownGuard directly. The register is shared by the
 * whole process, so TearDown deletes roots that are still registered and then empties it for the
 * next test. Teardown is expected to carry on past an entry it must keep, throw afterwards and
 * leave the root registered for another try.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "fs/OwnedMockRootSetup.h"
#include "fs/OwnedMockRoots.h"
#include "fs/ScopeChecks.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::thrownBy;

const char* const kFolders[] = {
    "cache/google-chrome/Default", "cache/mozilla/firefox",   "cache/thumbnails/normal",    "cache/com.test.app1",
    "cache/com.test.app2",         "cache/huggingface/hub",   "cache/torch/kernels",        "cache/pip/http",
    "npm/_cacache/content-v2",     "gradle/caches/modules-2", "gradle/caches/transforms-4", "state/logs",
};

class OwnedMockRootSetupTest : public test::HomeFixture {
 protected:
  void TearDown() override {
    // A root that a test already tore down is no longer registered and is passed over. remove_all
    // deletes a symlink itself and does not follow it, so the links to /etc planted below cost
    // nothing outside the root.
    for (const std::string& root : made)
      if (isInsideOwnedMockRoot(root)) {
        // Whatever a test left inside is cleared the ordinary way.
        std::filesystem::remove_all(root);
      }
    std::lock_guard lock(ownedMockRoots().lock);
    ownedMockRoots().roots.clear();
  }
  std::string create() {
    made.push_back(createOwnedMockRoot(policy()));
    return made.back();
  }
  std::vector<std::string> made;
  // Taken while the fixture is constructed, before SetUp and before a root exists. An equal count
  // later shows that creation or teardown closed what it opened.
  int descriptorsBefore = test::openDescriptorCount();
};

TEST_F(OwnedMockRootSetupTest, CreatesTheMockTreeAndRegistersIt) {
  std::string root = create();
  std::string name = root.substr(root.rfind('/') + 1);
  // The prefix has 16 characters, so the name has 52. Checking this first keeps substr(16) below
  // within range.
  ASSERT_EQ(name.size(), std::string("BrindlemoorMock-").size() + 36);
  EXPECT_EQ(name.rfind("BrindlemoorMock-", 0), 0u);
  for (char c : name.substr(16)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << name;
  EXPECT_EQ(root.substr(0, root.rfind('/')), resolvedTemporaryDirectory());
  // The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
  // bits.
  EXPECT_EQ(statPath(root)->mode & 07777, 0700u);
  uint64_t total = 0;
  for (const char* folder : kFolders) {
    for (int i = 0; i < 5; ++i) {
      std::string file = root + "/" + folder + "/mock_file_" + std::to_string(i) + ".cache";
      auto status = statPath(file);
      ASSERT_TRUE(status) << file;
      EXPECT_EQ(status->size, (i + 1) * 102400u);
      EXPECT_EQ(status->mode & 07777, 0600u);
      EXPECT_TRUE(isInsideOwnedMockRoot(file));
      total += status->size;
    }
    // Every folder but the logs one is a recognised cache.
    if (std::string(folder) != "state/logs") {
      EXPECT_NO_THROW(classifyPathScope(policy(), root + "/" + folder)) << folder;
    }
  }
  // Each folder holds 1+2+3+4+5 = 15 units of 102400 bytes, or 1536000; twelve folders make
  // 18432000.
  EXPECT_EQ(total, 18432000u);
  EXPECT_EQ(verifyOwnedMockRoot(root), root);
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(OwnedMockRootSetupTest, TeardownRemovesEverythingAndUnregisters) {
  std::string root = create();
  removeOwnedMockRoot(policy(), root);
  EXPECT_FALSE(test::pathExists(root));
  EXPECT_FALSE(isInsideOwnedMockRoot(root + "/npm"));
  EXPECT_EQ(thrownBy([&] { verifyOwnedMockRoot(root); }).message(), "Mock root was not created by this process");
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(OwnedMockRootSetupTest, ALinkInsideKeepsTheRootRegistered) {
  std::string root = create();
  std::string folder = root + "/cache/torch/kernels";
  ASSERT_EQ(symlink("/etc", (folder + "/link").c_str()), 0);
  // The error is thrown after the rest of the tree was handled: npm is gone although the link
  // stopped its own folder from going.
  CleanerError e = thrownBy([&] { removeOwnedMockRoot(policy(), root); });
  EXPECT_EQ(e.kind(), CleanerError::Kind::IoError);
  // The guard refuses the link before anything is opened; its folder then stays.
  EXPECT_EQ(e.message(), "Symlinks are not allowed: " + folder + "/link");
  EXPECT_TRUE(test::pathExists(folder + "/link"));
  EXPECT_FALSE(test::pathExists(root + "/npm"));
  EXPECT_TRUE(isInsideOwnedMockRoot(folder));
  unlink((folder + "/link").c_str());
  removeOwnedMockRoot(policy(), root);  // a later teardown finishes the job
  EXPECT_FALSE(test::pathExists(root));
}

TEST_F(OwnedMockRootSetupTest, ASensitiveFolderInsideStaysToo) {
  std::string root = create();
  std::string folder = root + "/state/logs";
  ASSERT_EQ(mkdir((folder + "/backups").c_str(), 0700), 0);
  CleanerError e = thrownBy([&] { removeOwnedMockRoot(policy(), root); });
  // The sensitive folder raises no error of its own. It is left in place, and removing its parent
  // then fails because that is not empty.
  EXPECT_EQ(e.message(), "Removing " + folder + ": " + systemErrorText(ENOTEMPTY));
  EXPECT_TRUE(test::pathExists(folder + "/backups"));
}

TEST_F(OwnedMockRootSetupTest, OnlyOwnedRootsAreTornDown) {
  // Has the right prefix and place but was not registered, so it gets past the name check and
  // fails the ownership check. The home folder below already fails the first one.
  test::TempTree foreign(kMockRootPrefix);
  EXPECT_EQ(thrownBy([&] { removeOwnedMockRoot(policy(), foreign.root()); }).message(),
            "Mock root was not created by this process");
  EXPECT_EQ(thrownBy([&] { removeOwnedMockRoot(policy(), home); }).message(), "Not an owned temporary mock root");
  std::string root = create();
  EXPECT_EQ(thrownBy([&] { mockTeardownGuard(home + "/x", root); }).message(), "Mock teardown escaped its owned root");
  ASSERT_EQ(symlink("/etc", (root + "/npm/link").c_str()), 0);
  EXPECT_EQ(thrownBy([&] { mockTeardownGuard(root + "/npm/link", root); }).message(),
            "Symlinks are not allowed: " + root + "/npm/link");
  EXPECT_NO_THROW(mockTeardownGuard(root + "/npm", root));
}

}  // namespace
}  // namespace bm
