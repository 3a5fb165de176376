/*
 * Tests how many bytes deleting a set of files would really free. FreeableAccumulator is fed
 * hand-made records first, which pins down the arithmetic for clones, hard links and overflow. The
 * second half walks real files with freeableFootprint, while a fake reader supplies the clone
 * details, so no filesystem with clones is needed. The walk hands its records to a callback, and
 * the caller adds them to an accumulator to get a total.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <system_error>

#include "fs/CoreFileSystem.h"
#include "fs/FreeableAccumulator.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "platform/CloneAttributes.h"
#include "support/Stops.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::thrownBy;

// The third field is the link count. It is fixed at 1 here, so these records exercise the clone
// rule without the hard link rule. The first field and the clone identifier together form the
// group key, such as {1, 7}.
CloneAttributes clone(uint64_t inode, uint64_t id, uint32_t refs, uint64_t allocated, uint64_t privateBytes) {
  return CloneAttributes{1, inode, 1, allocated, privateBytes, id, refs};
}

TEST(FreeableAccumulatorTest, ClonesCountTheirSharedBytesOnlyWhenAllAreInTheSet) {
  FreeableAccumulator pair;
  EXPECT_EQ(pair.freeableBytes(), 0u);
  pair.add(clone(1, 7, 2, 1000, 100));
  EXPECT_EQ(pair.freeableBytes(), 100u);  // only one of two clones: its own bytes
  pair.add(clone(2, 7, 2, 1000, 200));
  // The group expects 2 clones, has seen 2 and keeps the smallest shared part: 1000 - 100 = 900
  // and 1000 - 200 = 800 give 800.
  EXPECT_EQ(pair.groups.at({1, 7}), (FreeableAccumulator::Group{2, 2, 800}));
  EXPECT_EQ(pair.freeableBytes(), 100u + 200u + 800u);

  FreeableAccumulator three;
  three.add(clone(1, 9, 3, 1000, 900));  // shared 100
  three.add(clone(2, 9, 3, 1000, 920));  // shared 80
  // Two of three clones are in the set, so the shared blocks would stay in use by the third and
  // only the private bytes count.
  EXPECT_EQ(three.freeableBytes(), 900u + 920u);
  three.add(clone(3, 9, 3, 1000, 910));  // shared 90
  // With the third clone the group is complete, and the smallest shared part, 80, is added once:
  // 2730 + 80 = 2810.
  EXPECT_EQ(three.freeableBytes(), 900u + 920u + 910u + 80u);
  // Added after a reading, a record still counts at the next one.
  three.add(CloneAttributes{1, 50, 1, 4096, 4096, std::nullopt, 1});
  EXPECT_EQ(three.freeableBytes(), 900u + 920u + 910u + 80u + 4096u);
}

TEST(FreeableAccumulatorTest, HardLinksCountOnlyWhenEveryLinkIsInTheSet) {
  CloneAttributes linked{1, 42, 2, 8192, 8192, std::nullopt, 1};
  FreeableAccumulator both;
  both.add(linked);
  // One of two links has been seen; removing it alone would free nothing.
  EXPECT_EQ(both.freeableBytes(), 0u);
  both.add(linked);
  // The second sighting completes the file, and its bytes count once, not once per link.
  EXPECT_EQ(both.freeableBytes(), 8192u);
  both.add(linked);  // a third sighting of a two-link file adds nothing
  EXPECT_EQ(both.freeableBytes(), 8192u);
  // linkedBytes holds files whose links are not all in the set, so a completed file no longer
  // appears there.
  EXPECT_EQ(both.linkedBytes(), 0u);

  // Only one link in the set: its bytes stay with the other one.
  FreeableAccumulator one;
  one.add(linked);
  one.add(CloneAttributes{1, 43, 3, 4096, 4096, std::nullopt, 1});
  one.add(CloneAttributes{1, 43, 3, 4096, 4096, std::nullopt, 1});
  EXPECT_EQ(one.freeableBytes(), 0u);
  // Inode 42 was seen once of 2 links and inode 43 twice of 3. Both are incomplete, and each adds
  // its size once however often it was seen.
  EXPECT_EQ(one.linkedBytes(), 8192u + 4096u);
}

TEST(FreeableAccumulatorTest, TotalsSaturate) {
  FreeableAccumulator big;
  big.add(CloneAttributes{1, 1, 1, UINT64_MAX, UINT64_MAX - 5, std::nullopt, 1});
  big.add(CloneAttributes{1, 2, 1, 100, 100, std::nullopt, 1});
  // UINT64_MAX - 5 plus 100 would wrap round to 94, so the sum has to stop at the maximum.
  EXPECT_EQ(big.freeableBytes(), UINT64_MAX);
  // Two complete clones with nothing private add a shared part of 100, which takes the group sum
  // through the same limit.
  big.add(clone(3, 5, 2, 100, 0));
  big.add(clone(4, 5, 2, 100, 0));
  EXPECT_EQ(big.freeableBytes(), UINT64_MAX);
}

// Answers by file name: clone information, or an errno to throw.
class FakeCloneReader : public CloneAttributeReader {
 public:
  // Keyed by the bare entry name, not the path. Files in different folders therefore need
  // different names to get different answers.
  std::map<std::string, CloneInfo> info;
  std::map<std::string, int> failures;
  int calls = 0;
  std::optional<CloneInfo> read(int, const std::string& name, const FileStatus&) override {
    ++calls;
    // Failures are looked up first, so a name present in both maps throws.
    if (auto it = failures.find(name); it != failures.end())
      throw std::system_error(it->second, std::generic_category(), name);
    if (auto it = info.find(name); it != info.end()) return it->second;
    // A name in neither map has no clone details. The walk still delivers a record for such a
    // file.
    return std::nullopt;
  }
};

class FreeableFootprintTest : public test::HomeFixture {
 protected:
  std::vector<CloneAttributes> walk(const std::string& path, std::optional<FileIdentity> expected = std::nullopt,
                                    std::stop_token stop = {}) {
    std::vector<CloneAttributes> records;
    // Warnings go to the fixture's list and add up over several walks in one test; the records are
    // new for each call.
    CoreFileSystem::freeableFootprint(
        path, expected, stop, warnings, [&](const CloneAttributes& r) { records.push_back(r); }, *reader);
    return records;
  }
  std::shared_ptr<FakeCloneReader> reader = std::make_shared<FakeCloneReader>();
  std::vector<std::string> warnings;
  int descriptorsBefore = test::openDescriptorCount();
};

TEST_F(FreeableFootprintTest, ReadCloneAttributesMapsTheReadersAnswers) {
  std::string a = tree.sizedFile("home/d/a", 10000);
  std::string b = tree.sizedFile("home/d/b", 10000);
  std::string c = tree.sizedFile("home/d/c", 10000);
  std::string d = tree.sizedFile("home/d/d", 10000);
  const uint64_t allocated = test::physicalBytes(a);
  // The reader claims four times the allocated size as private. The result is cut to the allocated
  // size, since a file cannot free more than it occupies.
  reader->info["a"] = CloneInfo{allocated * 4, 77, 0};  // private clamped, count 0 read as 1
  reader->info["b"] = CloneInfo{10, std::nullopt, 3};   // no identifier: no clone group
  // EINVAL makes the file count whole, as one without clone support. ENOENT means that the file
  // has gone, so there is no record for it.
  reader->failures["c"] = EINVAL;
  reader->failures["d"] = ENOENT;
  UniqueFd fd = CoreFileSystem::openDirectory(home + "/d");
  auto stat = [&](const char* n) { return *statAt(fd.get(), n); };
  auto ra = CoreFileSystem::readCloneAttributes(fd.get(), "a", stat("a"), a, *reader);
  ASSERT_TRUE(ra);
  EXPECT_EQ(ra->privateBytes, allocated);
  EXPECT_EQ(ra->cloneID, 77u);
  EXPECT_EQ(ra->cloneRefCount, 1u);
  EXPECT_EQ(ra->inode, stat("a").inode);
  auto rb = CoreFileSystem::readCloneAttributes(fd.get(), "b", stat("b"), b, *reader);
  EXPECT_EQ(rb->privateBytes, 10u);
  EXPECT_EQ(rb->cloneID, std::nullopt);
  // The count of 3 is dropped along with the missing identifier; without a group to join, it could
  // not be completed.
  EXPECT_EQ(rb->cloneRefCount, 1u);
  auto rc = CoreFileSystem::readCloneAttributes(fd.get(), "c", stat("c"), c, *reader);
  EXPECT_EQ(rc->privateBytes, rc->allocatedBytes);
  EXPECT_FALSE(CoreFileSystem::readCloneAttributes(fd.get(), "d", stat("d"), d, *reader));
  // Asking for the extents needs a read right; without it the file counts whole.
  for (int denied : {EACCES, EPERM}) {
    reader->failures["c"] = denied;
    auto unreadable = CoreFileSystem::readCloneAttributes(fd.get(), "c", stat("c"), c, *reader);
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->privateBytes, unreadable->allocatedBytes);
    EXPECT_EQ(unreadable->cloneID, std::nullopt);
  }
  // An error that is neither missing support, a missing right nor a missing file is thrown, with
  // the full path in the message.
  reader->failures["c"] = EIO;
  CleanerError e = thrownBy([&] { CoreFileSystem::readCloneAttributes(fd.get(), "c", stat("c"), c, *reader); });
  EXPECT_EQ(e.kind(), CleanerError::Kind::IoError);
  EXPECT_EQ(e.message(), "Reading clone attributes for " + c + ": " + systemErrorText(EIO));
  FileStatus dir = *statAt(fd.get(), "");
  // The fake knows no ".", which for a regular file would still give a record. The empty answer
  // comes from the status being that of a directory.
  EXPECT_FALSE(CoreFileSystem::readCloneAttributes(fd.get(), ".", dir, home + "/d", *reader));
}

TEST_F(FreeableFootprintTest, AFolderOfClonesMeasuredWholeAndInParts) {
  std::string a = tree.sizedFile("home/p/one/a", 20000);
  std::string b = tree.sizedFile("home/p/two/b", 20000);
  const uint64_t allocated = test::physicalBytes(a);
  reader->info["a"] = CloneInfo{1000, 5, 2};
  reader->info["b"] = CloneInfo{3000, 5, 2};
  FreeableAccumulator whole, one;
  for (const auto& r : walk(home + "/p")) whole.add(r);
  for (const auto& r : walk(home + "/p/one")) one.add(r);
  // The shared parts are allocated - 1000 and allocated - 3000, and the smaller one counts. With
  // 20480 allocated bytes that is 1000 + 3000 + 17480 = 21480.
  EXPECT_EQ(whole.freeableBytes(), 1000 + 3000 + (allocated - 3000));
  // From one folder alone the group has 1 of its 2 clones, so just the private 1000 bytes are
  // freeable.
  EXPECT_EQ(one.freeableBytes(), 1000u);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FreeableFootprintTest, StartingEntries) {
  std::string file = tree.sizedFile("home/f", 5000);
  tree.symlink(home + "/f", "home/link");
  // A link as the start is not followed, and a missing start or parent gives no records; none of
  // the three is an error.
  EXPECT_TRUE(walk(home + "/link").empty());
  EXPECT_TRUE(walk(home + "/missing").empty());
  EXPECT_TRUE(walk(home + "/missing/x").empty());
  auto records = walk(home + "/f");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].allocatedBytes, test::physicalBytes(file));
  auto status = statPath(file);
  EXPECT_EQ(walk(home + "/f", FileIdentity{status->device, status->inode}).size(), 1u);
  // A different inode under the same name means that the entry was replaced since the caller
  // looked. This is thrown, because a warning would let the caller go on with the wrong file.
  CleanerError e = thrownBy([&] { walk(home + "/f", FileIdentity{status->device, status->inode + 1}); });
  EXPECT_EQ(e.kind(), CleanerError::Kind::SafetyViolation);
  EXPECT_EQ(e.message(), "Changed since it was measured: " + home + "/f");
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(FreeableFootprintTest, ProblemsBelowTheStartAreWarnings) {
  tree.sizedFile("home/p/a", 100);
  tree.sizedFile("home/p/bad", 100);
  tree.symlink(home + "/p/a", "home/p/link");
  tree.sizedFile("home/p/x/y/z", 100);
  reader->failures["bad"] = EIO;
  auto records = walk(home + "/p");
  // The link is passed over silently and the unreadable file costs its own record, while the walk
  // still goes on into x/y.
  EXPECT_EQ(records.size(), 2u);  // a and z
  EXPECT_EQ(warnings,
            std::vector<std::string>{"Reading clone attributes for " + home + "/p/bad: " + systemErrorText(EIO)});
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(FreeableFootprintTest, DirectoriesDeeperThan255LevelsAreNotOpened) {
  UniqueFd current = CoreFileSystem::openDirectory(home);
  std::string deepest = home;
  ASSERT_EQ(mkdirat(current.get(), "deep", 0755), 0);
  current = openDirectoryAt(current.get(), "deep", true);
  deepest += "/deep";
  for (int level = 1; level <= 256; ++level) {
    ASSERT_EQ(mkdirat(current.get(), "d", 0755), 0);
    // The file is made before going down, so levels 0 to 255 hold one each and the folder at level
    // 256 stays empty.
    close(openat(current.get(), "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    current = openDirectoryAt(current.get(), "d", true);
    deepest += "/d";
  }
  current.reset();
  auto records = walk(home + "/deep");
  EXPECT_EQ(records.size(), 256u);  // one file in each of depths 0 to 255
  // The folder at level 256 is itself reported and not opened. The footprint walk differs here: it
  // opens that level and warns about the entries in it.
  EXPECT_EQ(warnings, std::vector<std::string>{"Traversal depth limit: " + deepest});
}

TEST_F(FreeableFootprintTest, OtherVolumes) {
  std::string mountPoint = tree.dir("home/p/mnt");
  tree.sizedFile("home/p/kept", 100);
  test::ScopedTmpfs tmpfs(mountPoint);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.whyNot();
  // Created after mounting, so that it belongs to the other volume and would be a second record if
  // the walk crossed over.
  tree.sizedFile("home/p/mnt/inner", 100);
  tree.dir("home/p/mnt/sub");
  EXPECT_EQ(walk(home + "/p").size(), 1u);
  EXPECT_EQ(warnings, std::vector<std::string>{"Skipped mounted filesystem: " + mountPoint});
  warnings.clear();
  // Started on a mount point, the walk follows that volume.
  EXPECT_EQ(walk(mountPoint).size(), 1u);
  EXPECT_TRUE(warnings.empty());

  // A bind mount keeps its source's device; it is still another mount.
  std::string bound = tree.dir("home/q/bound");
  tree.sizedFile("home/q/kept", 100);
  tree.sizedFile("home/Projects/work", 100);
  test::ScopedBindMount bind(home + "/Projects", bound);
  if (!bind.mounted()) GTEST_SKIP() << bind.whyNot();
  warnings.clear();
  EXPECT_EQ(walk(home + "/q").size(), 1u);
  EXPECT_EQ(warnings, std::vector<std::string>{"Skipped mounted filesystem: " + bound});
}

TEST_F(FreeableFootprintTest, Cancellation) {
  for (int i = 0; i < 5; ++i) tree.sizedFile("home/p/d" + std::to_string(i) + "/f", 100);
  // The token is stopped before the walk begins, and the cancellation must reach the caller
  // instead of ending up in the warnings.
  EXPECT_EQ(thrownBy([&] { walk(home + "/p", std::nullopt, test::stoppedToken()); }),
            CleanerError::operationCancelled());
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
  // Without a stop source the walk goes to the end.
  std::vector<CloneAttributes> records;
  // A default token has no stop state behind it, so it can never report a stop.
  CoreFileSystem::freeableFootprint(
      home + "/p", std::nullopt, {}, warnings, [&](const CloneAttributes& r) { records.push_back(r); }, *reader);
  EXPECT_EQ(records.size(), 5u);
}

}  // namespace
}  // namespace bm
