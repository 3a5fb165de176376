/*
 * Checks, from made-up mount tables, whether a btrfs file may share data with a subvolume that
 * cannot be seen from the given path. Each table is text that goes through parseMountInfo first,
 * so no real btrfs mount is needed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/CloneAttributes.h"
#include "platform/Volume.h"

namespace bm {
namespace {

struct SubvolumeCase {
  const char* what;
  std::string mountInfo;
  const char* path;
  bool unseen;
};

TEST(BtrfsSubvolumesTest, OtherSubvolumesMayHoldUnseenReferences) {
  const std::string root = "27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n";
  const std::string top = "30 27 0:40 / /mnt/x rw,relatime - btrfs /dev/loop0 rw,subvolid=5,subvol=/\n";
  // The snapshot has a different device number (0:41, not 0:40) but the same source, /dev/loop0,
  // and counts; the subvolume on /dev/loop1 does not. When no mount holds the path, the answer is
  // the cautious true.
  const SubvolumeCase cases[] = {
      {"the top level alone", root + top, "/mnt/x/home", false},
      {"the same top level mounted twice", root + top + "31 27 0:40 / /mnt/y rw - btrfs /dev/loop0 rw\n", "/mnt/x/home",
       false},
      {"a snapshot mounted elsewhere",
       root + top + "31 27 0:41 /snap /mnt/snap rw - btrfs /dev/loop0 rw,subvolid=257,subvol=/snap\n", "/mnt/x/home",
       true},
      {"home is a subvolume below the top level",
       root + "30 27 0:40 /@home /home rw - btrfs /dev/nvme0n1p3 rw,subvolid=257,subvol=/@home\n", "/home/alice", true},
      {"another btrfs file system's subvolumes do not count",
       root + top + "31 27 0:50 /@ /srv rw - btrfs /dev/loop1 rw,subvolid=256,subvol=/@\n", "/mnt/x/home", false},
      {"not btrfs", root, "/home/alice", false},
      {"no mount holds the path", top, "/home/alice", true},
  };
  for (const SubvolumeCase& c : cases)
    EXPECT_EQ(btrfsMayHoldUnseenReferences(parseMountInfo(c.mountInfo), c.path), c.unseen) << c.what;
}

}  // namespace
}  // namespace bm
