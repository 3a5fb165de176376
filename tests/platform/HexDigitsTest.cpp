#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/HexDigits.h"

namespace bm {
namespace {

TEST(HexDigits, ValueOfEachDigitAndNothingElse) {
  const std::vector<std::pair<char, int>> cases = {
      {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'g', -1},
      {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {'\0', -1}, {'\xff', -1},
  };
  for (const auto& [digit, value] : cases) EXPECT_EQ(hexValue(digit), value) << int(digit);
}

TEST(HexDigits, PercentDecodingLeavesBrokenEscapesAlone) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a%20b", "/a b"}, {"caf%C3%A9", "caf\xC3\xA9"},
      {"%2f%2F", "//"},   {"100%25", "100%"},
      {"%zz%4", "%zz%4"}, {"%", "%"},
      {"%4", "%4"},       {"end%41", "endA"},
      {"%%41", "%A"},     {"a%00b", std::string("a\0b", 3)},
  };
  for (const auto& [encoded, decoded] : cases) EXPECT_EQ(percentDecoded(encoded), decoded) << encoded;
}

}  // namespace
}  // namespace bm
