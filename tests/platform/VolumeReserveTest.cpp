// What a file system keeps back from the user, named by its type: ext4's
// reserve for root, btrfs's free room for its metadata. The real figures
// come from file systems made in loop images and mounted in a mount
// namespace of the test's own (root, loop devices and the mkfs tools;
// skipped elsewhere).

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/Volume.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(VolumeReserve, KindByTheFileSystemsType) {
  const struct {
    unsigned long type;
    ReserveKind kind;
  } cases[] = {
      // ext2 and ext3 share ext4's number.
      {EXT4_SUPER_MAGIC, ReserveKind::forRoot},
      {BTRFS_SUPER_MAGIC, ReserveKind::forMetadata},
      // XFS, tmpfs and f2fs.
      {0x58465342, ReserveKind::unnamed},
      {TMPFS_MAGIC, ReserveKind::unnamed},
      {0xF2F52010, ReserveKind::unnamed},
  };
  for (const auto& c : cases) EXPECT_EQ(reserveKindOf(c.type), c.kind) << std::hex << c.type;
}

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct FileSystem {
  const char* name;
  const char* mkfs;  // the image's path follows
  long imageMiB;
  ReserveKind kind;
  bool keepsSomeBack;  // a fresh one holds a gap between free and available
};

void PrintTo(const FileSystem& fileSystem, std::ostream* out) {
  *out << fileSystem.name;
}

class VolumeReserveOnDisk : public testing::TestWithParam<FileSystem> {};

INSTANTIATE_TEST_SUITE_P(FileSystems, VolumeReserveOnDisk,
                         testing::Values(FileSystem{"ext4", "mkfs.ext4 -q -F", 64, ReserveKind::forRoot, true},
                                         FileSystem{"btrfs", "mkfs.btrfs -q -f", 256, ReserveKind::forMetadata, true},
                                         FileSystem{"xfs", "mkfs.xfs -q -f", 320, ReserveKind::unnamed, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(VolumeReserveOnDisk, TheGapIsNamedForTheFileSystemThatKeepsIt) {
  const FileSystem fileSystem = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "loop images need root";
  test::TempTree tree;
  const std::string image = tree.path("fs.img");
  const std::string mountPoint = tree.dir("mnt");
  if (!run("truncate -s " + std::to_string(fileSystem.imageMiB) + "M " + image) ||
      !run(std::string(fileSystem.mkfs) + " " + image))
    GTEST_SKIP() << "cannot make a " << fileSystem.name << " image here";
  const int passed = test::runInMountNamespace(
      [&] { return run("mount -o loop " + image + " " + mountPoint); },
      [&] {
        const std::optional<VolumeSpace> space = volumeSpace(mountPoint);
        if (!space) return false;
        std::fprintf(stderr, "%s: capacity %llu, available %llu, kept back %llu\n", fileSystem.name,
                     static_cast<unsigned long long>(space->capacity),
                     static_cast<unsigned long long>(space->available),
                     static_cast<unsigned long long>(space->reserved));
        return space->reserveKind == fileSystem.kind && (space->reserved > 0) == fileSystem.keepsSomeBack &&
               space->available + space->reserved <= space->capacity;
      });
  if (passed < 0) GTEST_SKIP() << "cannot mount a loop image here";
  EXPECT_EQ(passed, 1) << "see what the child printed";
}

}  // namespace
}  // namespace bm
