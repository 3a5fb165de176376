/*
 * Checks the one-call sha256() against known digests, then uses it as the yardstick for the hasher
 * that takes its input in pieces, is reused after finish(), copied and moved.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Sha256.h"

namespace bm {
namespace {

std::string hex(const Sha256Digest& digest) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    // High half first: the byte 0xba gives digits[11] and digits[10], so "ba".
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string text;
    std::string hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(sha256(c.text)), c.hex) << c.text;
}

TEST(Sha256, PiecesGiveTheDigestOfTheWholeAndTheHasherStartsOver) {
  const std::string text(100'000, 'x');
  Sha256 hasher;
  // 4,099 is 64 * 64 + 3, so pieces end inside SHA-256's 64-byte blocks. The last of the 25 pieces
  // is shorter, 1,624 bytes, as substr() stops at the end.
  for (size_t i = 0; i < text.size(); i += 4'099) hasher.update(std::string_view(text).substr(i, 4'099));
  EXPECT_EQ(hasher.finish(), sha256(text));
  hasher.update(std::string_view("abc"));
  EXPECT_EQ(hasher.finish(), sha256("abc"));
}

TEST(Sha256, ACopyGoesOnFromTheSameStateIndependently) {
  Sha256 first;
  first.update(std::string_view("head"));
  Sha256 second(first);
  first.update(std::string_view("-one"));
  second.update(std::string_view("-two"));
  EXPECT_EQ(first.finish(), sha256("head-one"));
  EXPECT_EQ(second.finish(), sha256("head-two"));
  // finish() has already started `second` over, so the state that moves on is an empty one, and
  // the last digest is that of "x" alone.
  Sha256 moved(std::move(second));
  second = moved;  // assigning to a moved-from hasher gives it a state again
  second.update(std::string_view("x"));
  EXPECT_EQ(second.finish(), sha256("x"));
}

}  // namespace
}  // namespace bm
