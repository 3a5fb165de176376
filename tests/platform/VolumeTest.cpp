/*
 * Checks how mount tables are parsed and how a path is matched to its mount, its file system, its
 * label and its space. The parsing, prefix and file system tests hand fixed mountinfo text to
 * parseMountInfo and pass the entries on, so they do not depend on the machine's own mounts. The
 * label test builds its own folder of links, and the capacity test asks the running system and
 * compares the answers with stat and statvfs of the same folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "platform/Volume.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// The fields are mountinfo's: ids, major:minor, root, mount point, options, optional fields up to
// a lone dash, then type, source and super options. Lines with and without a "shared:" field are
// mixed, so the dash and not a fixed column must end the optional part. The kernel writes a space
// as \040 and a backslash as \134, both octal.
const char* kMountInfo =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
    "40 27 8:17 / /media/My\\040Disk rw shared:5 - vfat /dev/sdb1 rw\n"
    "41 27 8:17 /sub /srv/back\\134slash rw - vfat /dev/sdb1 rw\n"
    "42 27 8:18 / /data rw,noatime shared:7 - ext4 /dev/sdb2 rw\n"
    "garbage line\n";

TEST(VolumeTest, ParsesMountInfoAndUnescapesItsFields) {
  auto mounts = parseMountInfo(kMountInfo);
  // Six lines go in and five entries come out: the malformed line is skipped without spoiling the
  // rest.
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[2], (MountEntry{makedev(8, 17), "/", "/media/My Disk", "vfat", "/dev/sdb1"}));
  EXPECT_EQ(mounts[3].mountPoint, "/srv/back\\slash");
  EXPECT_EQ(mounts[3].root, "/sub");
  EXPECT_FALSE(mounts[1].noAccessTimes);  // relatime still updates them
  EXPECT_TRUE(mounts[4].noAccessTimes);
}

TEST(VolumeTest, FindsTheLongestMountPrefix) {
  auto mounts = parseMountInfo(kMountInfo);
  EXPECT_EQ(mountEntryFor(mounts, "/media/My Disk/photos")->mountPoint, "/media/My Disk");
  // A prefix counts only where a path component ends: "/media/My Disk" is the start of this text
  // but no parent of it, so the root mount is the answer.
  EXPECT_EQ(mountEntryFor(mounts, "/media/My Diskette")->mountPoint, "/");
  EXPECT_EQ(mountEntryFor(mounts, "/proc/self")->source, "proc");
  EXPECT_EQ(mountEntryFor(mounts, "/")->source, "/dev/sda2");
  // Not even "/" is a prefix of a relative path, so there is no entry to return.
  EXPECT_FALSE(mountEntryFor(mounts, "relative"));
}

// Every subvolume of one btrfs (each with a device number of its own, as stat
// tells it) and every bind mount of it are one file system; /boot's
// partition, another disk and each tmpfs are one of their own, though two
// tmpfs share a source and a type.
TEST(VolumeTest, TellsFileSystemsApartWhateverSubvolumeOrBindMountHoldsAPath) {
  const std::vector<MountEntry> mounts = parseMountInfo(
      "27 1 0:40 /@ / rw - btrfs /dev/nvme0n1p3 rw,subvol=/@\n"
      "28 27 0:40 /@home /home rw - btrfs /dev/nvme0n1p3 rw,subvol=/@home\n"
      "29 27 0:40 /@/var/lib/machines /srv/machines rw - btrfs /dev/nvme0n1p3 rw,subvol=/@\n"
      "30 27 259:2 / /boot rw - ext4 /dev/nvme0n1p2 rw\n"
      "31 27 0:51 / /tmp rw - tmpfs tmpfs rw\n"
      "32 28 0:52 / /home/ada/scratch rw - tmpfs tmpfs rw\n"
      "33 27 8:17 /opt /opt rw - ext4 /dev/sdb1 rw\n");
  // The mount table gives 0:40 for all three btrfs mounts, while stat's 0:41, 0:42 and 0:60 below
  // appear on no line of it. The mount's number is the one expected back.
  const uint64_t btrfs = makedev(0, 40);
  const struct {
    std::string path;
    // Empty where there is no stat result; the path and the mount table then have to be enough.
    std::optional<uint64_t> device;  // stat's
    std::optional<uint64_t> fileSystem;
  } cases[] = {
      {"/usr/bin/bash", makedev(0, 41), btrfs},
      {"/home/ada", makedev(0, 42), btrfs},
      {"/srv/machines/box", makedev(0, 41), btrfs},
      {"/.snapshots/1/snapshot/etc", makedev(0, 60), btrfs},  // a subvolume mounted nowhere
      {"/home/ada", std::nullopt, btrfs},
      {"/boot/vmlinuz", makedev(259, 2), makedev(259, 2)},
      {"/tmp/x", makedev(0, 51), makedev(0, 51)},
      {"/home/ada/scratch/x", makedev(0, 52), makedev(0, 52)},
      {"/opt/tool", makedev(8, 17), makedev(8, 17)},
      {"relative", makedev(0, 41), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fileSystemOf(mounts, c.path, c.device), c.fileSystem) << c.path;
}

TEST(VolumeTest, ReadsLabelsFromTheByLabelLinks) {
  test::TempTree tree;
  tree.file("dev/sdz1");
  tree.file("dev/sdz2");
  // udev writes a space in a link name as \x20, in hexadecimal unlike mountinfo's octal. The
  // targets are relative and have to be resolved from the by-label folder.
  tree.symlink("../dev/sdz1", "by-label/My\\x20Disk");
  tree.symlink("../dev/sdz2", "by-label/Data");
  EXPECT_EQ(labelOfDevice(tree.path("dev/sdz1"), tree.path("by-label")), "My Disk");
  EXPECT_EQ(labelOfDevice(tree.path("dev/sdz2"), tree.path("by-label")), "Data");
  EXPECT_EQ(labelOfDevice(tree.path("dev/other"), tree.path("by-label")), std::nullopt);
  EXPECT_EQ(labelOfDevice("tmpfs", tree.path("by-label")), std::nullopt);
  EXPECT_EQ(labelOfDevice(tree.path("dev/sdz1"), tree.path("missing")), std::nullopt);
}

TEST(VolumeTest, ReportsCapacityOfTheVolumeHoldingAPath) {
  test::TempTree tree;
  auto facts = volumeFacts(tree.root());
  ASSERT_TRUE(facts);
  struct statvfs fs;
  ASSERT_EQ(statvfs(tree.root().c_str(), &fs), 0);
  // statvfs counts f_blocks in units of f_frsize, not of f_bsize.
  EXPECT_EQ(facts->capacity, static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize);
  EXPECT_GT(facts->available, 0u);
  struct stat st;
  ASSERT_EQ(stat(tree.root().c_str(), &st), 0);
  EXPECT_EQ(facts->device, st.st_dev);
  // rfind at position 0 is a starts-with check. The added slash keeps a mount at /tmp/a from
  // matching /tmp/ab; "/" already ends in one.
  EXPECT_EQ(tree.root().rfind(facts->mountPoint == "/" ? "/" : facts->mountPoint + "/", 0), 0u);
  EXPECT_FALSE(facts->name.empty());
  EXPECT_EQ(mountPointOf("/proc/self/status"), "/proc");
  EXPECT_FALSE(volumeFacts(tree.path("missing")));
  EXPECT_FALSE(rootVolumeName().empty());

  // The statvfs figures alone: the root reserve is neither free nor used.
  // Free space moves while others write, so it lies between two readings.
  struct statvfs before, after;
  ASSERT_EQ(statvfs(tree.root().c_str(), &before), 0);
  auto space = volumeSpace(tree.root());
  ASSERT_EQ(statvfs(tree.root().c_str(), &after), 0);
  ASSERT_TRUE(space);
  auto between = [](uint64_t value, uint64_t a, uint64_t b) {
    return std::min(a, b) <= value && value <= std::max(a, b);
  };
  EXPECT_EQ(space->capacity, facts->capacity);
  EXPECT_TRUE(between(space->available, before.f_bavail * before.f_frsize, after.f_bavail * after.f_frsize));
  // f_bfree includes the blocks kept for root and f_bavail does not: with 100 free and 95
  // available blocks, the reserve is 5 and the sum is 100 again.
  EXPECT_TRUE(
      between(space->available + space->reserved, before.f_bfree * before.f_frsize, after.f_bfree * after.f_frsize));
  EXPECT_LE(space->available + space->reserved, space->capacity);
  EXPECT_FALSE(volumeSpace(tree.path("missing")));
}

}  // namespace
}  // namespace bm
