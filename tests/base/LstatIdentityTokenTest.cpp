/*
 * Checks the device:inode text made for a path, and the comparison of such a text with two
 * numbers. The expected values come from the test's own lstat calls on a temporary tree.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/LstatIdentityToken.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(LstatIdentityTokenTest, DeviceAndInodeOfTheLinkItself) {
  test::TempTree tree;
  const std::string file = tree.file("f", "x");
  const std::string link = tree.symlink(file, "l");
  struct stat fileStatus {
  }, linkStatus{};
  ASSERT_EQ(lstat(file.c_str(), &fileStatus), 0);
  ASSERT_EQ(lstat(link.c_str(), &linkStatus), 0);
  EXPECT_EQ(lstatIdentityToken(file), std::to_string(fileStatus.st_dev) + ":" + std::to_string(fileStatus.st_ino));
  EXPECT_EQ(lstatIdentityToken(link), deviceInodeText(linkStatus.st_dev, linkStatus.st_ino));
  EXPECT_NE(lstatIdentityToken(link), lstatIdentityToken(file));
  EXPECT_FALSE(lstatIdentityToken(tree.path("missing")));
  // The explicit length keeps the NUL inside the string; read as a C string, the path would end at
  // /tm.
  EXPECT_FALSE(lstatIdentityToken(std::string("/tm\0p", 5)));
}

TEST(LstatIdentityTokenTest, WritesTheFullDeviceNumber) {
  // The device is 2^32 + 3, so cutting it to 32 bits would give 3:42.
  EXPECT_EQ(deviceInodeText(0x1'0000'0003ull, 42), "4294967299:42");
}

TEST(LstatIdentityTokenTest, ComparesWithoutMakingTheText) {
  const uint64_t device = 0x1'0000'0003ull, inode = 42;
  // The near misses need no expected column: the comparison must agree with equality to the text
  // deviceInodeText makes.
  for (const std::string text : {"4294967299:42", "4294967299:4", "4294967299:420", "429496729:42", "4294967299",
                                 "4294967299:", ":42", "", "42:4294967299", "4294967299:42 "})
    EXPECT_EQ(isDeviceInodeText(text, device, inode), text == deviceInodeText(device, inode)) << text;
  EXPECT_TRUE(isDeviceInodeText("18446744073709551615:18446744073709551615", UINT64_MAX, UINT64_MAX));
}

}  // namespace
}  // namespace bm
