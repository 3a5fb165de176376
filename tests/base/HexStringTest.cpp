/*
 * Checks that hexString keeps the byte order and each byte's leading zero.
 */
#include <gtest/gtest.h>

#include <array>

#include "base/HexString.h"

namespace bm {
namespace {

TEST(HexStringTest, LowerCaseTwoDigitsPerByte) {
  const std::array<uint8_t, 4> bytes = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(hexString(bytes), "000fa0ff");
  // 31 zero bytes give the 62 zeros before 01.
  std::array<uint8_t, 32> digest{};
  digest[31] = 1;
  EXPECT_EQ(hexString(digest), std::string(62, '0') + "01");
  EXPECT_EQ(hexString({}), "");
}

}  // namespace
}  // namespace bm
