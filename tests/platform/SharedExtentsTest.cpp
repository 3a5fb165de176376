// The live clone reader on real file systems that share extents: btrfs and
// XFS made in loop images and mounted in a mount namespace of the test's own.
// Needs root, loop devices and mkfs.btrfs / mkfs.xfs; skipped elsewhere.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// The unit of the scattered layout: each piece of data and each hole between pieces is one block
// long.
constexpr uint64_t kBlock = 4096;

// One file system to test: what to call it, how to make it, and how large an image to make it in.
struct Kind {
  const char* name;
  const char* mkfs;  // the image's path follows
  long imageMiB;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Kind& kind, std::ostream* out) {
  *out << kind.name;
}

// True only when the shell command exits with status 0. A tool that is not installed therefore
// counts as a failure as well, which the callers turn into a skip.
bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Every byte the file system flags as shared in `fd`, by one FIEMAP call
// with room for all of them: what the reader must find.
uint64_t sharedBytesByOneCall(int fd) {
  // Well above the 40 extents the test file has, so one call can return them all.
  constexpr unsigned count = 512;
  // The kernel writes the extent records straight after the header, so both live in one buffer.
  // The vector starts zeroed, which leaves fm_start at 0, the beginning of the file, and sets no
  // flags.
  std::vector<unsigned char> buffer(sizeof(fiemap) + count * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = count;
  // A value no sum of real extents reaches, so a failed call cannot agree with what the reader
  // found.
  if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return UINT64_MAX;
  uint64_t shared = 0;
  for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
    if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) shared += map->fm_extents[i].fe_length;
  return shared;
}

// A file of `pieces` blocks with a hole after each, so each block is an
// extent of its own, then a reflinked copy of it.
bool makeScatteredPair(const std::string& folder, int pieces) {
  UniqueFd source(::open((folder + "/scattered").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644));
  if (!source) return false;
  std::string block(kBlock, 'x');
  // Piece i starts at 2 * 4096 * i: piece 0 at 0, piece 1 at 8192, piece 39 at 319488. The block
  // between two pieces is never written and stays a hole. The changing first byte makes
  // neighbouring blocks differ.
  for (int i = 0; i < pieces; ++i) {
    block[0] = static_cast<char>('a' + i % 26);
    if (::pwrite(source.get(), block.data(), block.size(), static_cast<off_t>(2 * kBlock * i)) !=
        static_cast<ssize_t>(block.size()))
      return false;
  }
  // Both file systems put off allocating blocks, so the data is forced to disk before it is cloned
  // and its extents are looked up.
  if (::fsync(source.get()) != 0) return false;
  UniqueFd copy(::open((folder + "/copy").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644));
  // FICLONE makes the empty copy refer to all of the source's extents without copying data. From
  // then on the blocks of both files count as shared.
  return copy && ::ioctl(copy.get(), FICLONE, source.get()) == 0 && ::fsync(copy.get()) == 0;
}

// Writes a file of `bytes` bytes, on the disk.
bool writeFile(const std::string& path, size_t bytes) {
  UniqueFd fd(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  std::string data(bytes, 'p');
  // A short write counts as a failure. The fsync settles the allocation, which the tests later
  // compare with the file's private bytes.
  return fd && ::write(fd.get(), data.data(), data.size()) == static_cast<ssize_t>(data.size()) &&
         ::fsync(fd.get()) == 0;
}

class SharedExtentsTest : public ::testing::TestWithParam<Kind> {};

// The last argument names each instance after its file system, so results read "btrfs" and "xfs"
// rather than 0 and 1.
INSTANTIATE_TEST_SUITE_P(FileSystems, SharedExtentsTest,
                         ::testing::Values(Kind{"btrfs", "mkfs.btrfs -q -f", 256},
                                           Kind{"xfs", "mkfs.xfs -q -f -m reflink=1", 320}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a file system in an image, mounts it, and fills it with a cloned pair and a plain file.
// What the live reader reports is then compared with the known layout and with a separate FIEMAP
// query. Whatever the machine cannot provide leads to a skip, not a failure.
TEST_P(SharedExtentsTest, TheLiveReaderFindsEverySharedExtentAndOnlyThose) {
  const Kind kind = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "loop images need root";
  test::TempTree tree;
  const std::string image = tree.path("fs.img");
  const std::string mountPoint = tree.dir("mnt");
  if (!run("truncate -s " + std::to_string(kind.imageMiB) + "M " + image) || !run(std::string(kind.mkfs) + " " + image))
    GTEST_SKIP() << "cannot make a " << kind.name << " image here";

  constexpr int pieces = 40;  // more than one FIEMAP call's worth
  // The first function mounts the image, the second does the checks inside the namespace. A
  // negative result means the checks could not be run, 1 that they passed.
  const int passed = test::runInMountNamespace(
      [&] { return run("mount -o loop " + image + " " + mountPoint); },
      [&] {
        const std::string home = mountPoint + "/home";
        if (::mkdir(home.c_str(), 0755) != 0 || !makeScatteredPair(home, pieces)) return false;
        if (!writeFile(home + "/plain", 64 * 1024)) return false;
        UniqueFd dir(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        bool ok = true;
        // Prints each failed check to stderr and remembers it in `ok`, which stays false from then
        // on. The checks run in a child process, where a failed EXPECT would not be recorded in
        // the parent's test result.
        auto check = [&](bool holds, const std::string& what) {
          if (!holds) std::fprintf(stderr, "%s: %s\n", kind.name, what.c_str());
          ok = ok && holds;
        };
        for (const char* name : {"scattered", "copy"}) {
          const FileStatus status = *statAt(dir.get(), name);
          check(CloneAttributeReader::live().mayShare(dir.get(), status), std::string(name) + " may share");
          std::optional<CloneInfo> info = CloneAttributeReader::live().read(dir.get(), name, status);
          check(info.has_value(), std::string(name) + " has clone information");
          // The missing information is already noted as a failure; going on would dereference an
          // empty optional.
          if (!info) continue;
          UniqueFd fd(::openat(dir.get(), name, O_RDONLY | O_CLOEXEC));
          uint64_t found = 0;
          for (const SharedExtent& extent : info->sharedExtents) found += extent.length;
          // 40 pieces of 4096 bytes make 163840 shared bytes, for the source as well as for the
          // copy.
          check(found == pieces * kBlock, std::string(name) + " shares every block");
          check(found == sharedBytesByOneCall(fd.get()), std::string(name) + " agrees with one FIEMAP call");
          // Shared and private bytes together must make up what the file has allocated. The holes
          // take no space and count in neither.
          check(info->privateBytes == status.allocatedBytes() - found, std::string(name) + " owns the rest");
        }
        const FileStatus status = *statAt(dir.get(), "plain");
        std::optional<CloneInfo> plain = CloneAttributeReader::live().read(dir.get(), "plain", status);
        // `plain &&` comes first so that a missing result fails the check instead of being
        // dereferenced.
        check(plain && plain->sharedExtents.empty(), "a file nobody shares with has no shared extents");
        check(plain && plain->privateBytes == status.allocatedBytes(), "and owns all its bytes");
        return ok;
      });
  if (passed < 0) GTEST_SKIP() << "cannot mount a loop image here";
  EXPECT_EQ(passed, 1) << "see the checks the child printed";
}

// The counterpart on an XFS made with reflink=0, where no two files can share blocks: the reader
// has to turn it down.
TEST(XfsWithoutReflink, IsNeverAskedForExtents) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop images need root";
  test::TempTree tree;
  const std::string image = tree.path("fs.img");
  const std::string mountPoint = tree.dir("mnt");
  if (!run("truncate -s 320M " + image) || !run("mkfs.xfs -q -f -m reflink=0 " + image))
    GTEST_SKIP() << "cannot make an XFS image here";
  const int passed = test::runInMountNamespace(
      [&] { return run("mount -o loop " + image + " " + mountPoint); },
      [&] {
        if (!writeFile(mountPoint + "/plain", 64 * 1024)) return false;
        UniqueFd dir(::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const FileStatus status = *statAt(dir.get(), "plain");
        // read() is called only when mayShare() said no, so the test passes only if both turn the
        // file down.
        const bool asked = CloneAttributeReader::live().mayShare(dir.get(), status) ||
                           CloneAttributeReader::live().read(dir.get(), "plain", status).has_value();
        if (asked) std::fprintf(stderr, "an XFS without reflink was taken for one that shares\n");
        return !asked;
      });
  // Only a negative result skips. A 0, from a failed check or a file that could not be written,
  // fails below.
  if (passed < 0) GTEST_SKIP() << "cannot mount a loop image here";
  EXPECT_EQ(passed, 1) << "see the check the child printed";
}

}  // namespace
}  // namespace bm
