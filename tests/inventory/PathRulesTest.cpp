/*
 * Checks the rules that turn text into a path identity and compare such identities: normalising,
 * refusal, equality, order, ancestry and UTF-8 validity. Tables of inputs are run through
 * ScanEntryID and the free path functions, and the failing input is printed. A slash separates
 * only when it forms a grapheme cluster of its own, so a joining character beside it changes
 * normalising and ancestry alike. That rule is itself compared with ICU's break iterator over a
 * wide range of characters.
 */
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <functional>
#include <memory>
#include <string>

#include "InventoryTestValues.h"
#include "inventory/PathText.h"
#include "inventory/ScanEntryID.h"
#include "inventory/SnapshotModelError.h"

namespace bm {
namespace {

using test::errorOf;

// Characters that join a neighbouring "/" into one grapheme cluster.
const std::string kAcute = "\u0301";       // Extend
const std::string kZwj = "\u200D";         // ZWJ
const std::string kVisarga = "\u0903";     // SpacingMark
const std::string kNumberSign = "\u0600";  // Prepend

TEST(PathRulesTest, NormalisesAcceptedPaths) {
  struct Case {
    std::string given;
    std::string normalised;
  } cases[] = {
      {"/a/b", "/a/b"},
      {"/a//b/", "/a/b"},
      {"///a", "/a"},
      {"/a/.../b", "/a/.../b"},
      {"/a/.b", "/a/.b"},
      {"/a/b..", "/a/b.."},
      {"/~/x", "/~/x"},
      {"/caf\u00e9/", "/caf\u00e9"},
      {"/cafe" + kAcute, "/cafe" + kAcute},  // the Unicode form is kept
      // A "/" joined to the character after or before it separates nothing.
      {"/a//" + kAcute + "b", "/a//" + kAcute + "b"},
      {"/a//" + kZwj + "b/", "/a//" + kZwj + "b"},
      {"/a//" + kVisarga, "/a//" + kVisarga},
      {"/a" + kNumberSign + "//b", "/a" + kNumberSign + "//b"},
  };
  for (const Case& c : cases) {
    // The static function and the constructor must agree, since an identity stores the normalised
    // text and not the text it was given.
    EXPECT_EQ(ScanEntryID::normalizedPath(c.given), c.normalised) << c.given;
    EXPECT_EQ(ScanEntryID(c.given).path(), c.normalised) << c.given;
  }
}

TEST(PathRulesTest, RefusesBrokenPathsWithTheTextAsSupplied) {
  // The two paths with a NUL inside pass their length of 4. Without it the string would end at the
  // NUL and leave "/a" and "/a/", which are accepted.
  const std::string refused[] = {
      "",
      "a/b",
      "~/x",
      "/",
      "////",
      "/a/./b",
      "/a/../b",
      "//x/../",
      "/a/.",
      std::string("/a\0b", 4),
      std::string("/a/\0", 4),
      "/" + kAcute + "a",  // the first character is not "/"
      "/a/\xff",           // not UTF-8
      "/\xc0\xaf",         // an over-long "/"
      "/\xed\xa0\x80",     // a surrogate
      "/\xe2\x82",         // cut short
  };
  for (const std::string& path : refused) {
    const auto error = errorOf<SnapshotModelError>([&] { ScanEntryID::normalizedPath(path); });
    // Ends the test here when nothing was thrown, because the next lines dereference the error.
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->kind(), SnapshotModelError::Kind::invalidPath);
    EXPECT_EQ(error->path(), path);
    EXPECT_THROW(ScanEntryID{path}, SnapshotModelError);
  }
}

TEST(PathRulesTest, CanonicallyEquivalentPathsAreOneIdentity) {
  const ScanEntryID composed("/home/caf\u00e9/x");
  const ScanEntryID decomposed("/home/cafe\u0301/x");
  // The stored text keeps the form it was given, while equality, hash and order key go through the
  // canonical form. Equal identities must hash alike, or a hash container could hold one path
  // twice.
  EXPECT_NE(composed.path(), decomposed.path());
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(std::hash<ScanEntryID>{}(composed), std::hash<ScanEntryID>{}(decomposed));
  EXPECT_EQ(composed.orderKey(), decomposed.orderKey());
  EXPECT_NE(ScanEntryID("/home/cafe"), composed);
}

// The slash gets no special rank: space (0x20), "-" (0x2D), "/" (0x2F) and "0" (0x30) sort by
// value, so "/a b" comes before "/a/c". The last pair tells scalar order from UTF-16 order, where
// U+1F600 starts with the unit 0xD83D and would sort before U+FFFD.
TEST(PathRulesTest, PathOrderComparesWholeStringsByScalarValue) {
  // Each path sorts before the next.
  const char* ordered[] = {"/a b", "/a-b", "/a/c", "/a0", "/z", "/\u00e9", "/\uFFFD", "/\U0001F600"};
  for (size_t i = 1; i < std::size(ordered); ++i) {
    EXPECT_LT(ScanEntryID(ordered[i - 1]), ScanEntryID(ordered[i])) << ordered[i - 1] << " " << ordered[i];
    EXPECT_LT(comparePathOrder(ordered[i - 1], ordered[i]), 0);
    EXPECT_GT(comparePathOrder(ordered[i], ordered[i - 1]), 0);
  }
  EXPECT_LT(ScanEntryID("/a"), ScanEntryID("/a/b"));  // a proper prefix first
  EXPECT_EQ(comparePathOrder("e\u0301", "\u00e9"), 0);
  EXPECT_TRUE(canonicallyEqual("e\u0301", "\u00e9"));
  EXPECT_EQ(canonicalHash("e\u0301"), canonicalHash("\u00e9"));
  EXPECT_FALSE(canonicallyEqual("e", "\u00e9"));
}

// A shared prefix is not enough: "/ab" starts with "/a" but has no slash after it. In the acute
// and ZWJ rows the slash is there but joined to the character after it, and in the number sign row
// to the one before it, so it does not separate.
TEST(PathRulesTest, BelowNeedsASeparatorAfterTheWholeAncestor) {
  struct Case {
    std::string path;
    std::string ancestor;
    bool below;
  } cases[] = {
      {"/a/b", "/a", true},
      {"/a/b/c", "/a", true},
      {"/a", "/a", false},
      {"/ab", "/a", false},
      {"/a-b", "/a", false},
      {"/a/" + kAcute + "b", "/a", false},
      {"/a/" + kZwj, "/a", false},
      {"/a" + kNumberSign + "/b", "/a" + kNumberSign, false},
      {"/\u00e9/x", "/\u00e9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(liesBelow(c.path, c.ancestor), c.below) << c.path << " below " << c.ancestor;
}

// The separator test asks the break iterator only when a neighbour's
// property says it may join; this holds it to the break iterator itself.
TEST(PathRulesTest, SeparatorTestAgreesWithTheBreakIterator) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  ASSERT_TRUE(U_SUCCESS(status));
  // The iterator reads the text it is given in place: it must outlive every
  // question asked of it.
  icu::UnicodeString unicode;
  // Turns the byte offset of the slash into the UTF-16 offset ICU counts in. With U+1F600 in
  // "/a?/b" at the question mark, the slash is at byte 6 but at unit 4. A boundary on both sides
  // means the slash is a cluster by itself.
  auto standsAlone = [&](const std::string& text, size_t slash) {
    unicode = icu::UnicodeString::fromUTF8(text);
    breaks->setText(unicode);
    const auto at = static_cast<int32_t>(icu::UnicodeString::fromUTF8(text.substr(0, slash)).length());
    return breaks->isBoundary(at) && breaks->isBoundary(at + 1);
  };
  std::vector<UChar32> samples;
  // Covers 0x80 to 0x33FF without gaps; the next line adds single characters from higher ranges.
  for (UChar32 c = 0x80; c < 0x3400; ++c) samples.push_back(c);
  for (UChar32 c : {0xAC00, 0xFE0F, 0x1F1E6, 0x1F600, 0x110BD, 0x11A3A, 0xE0020, 0x1D165}) samples.push_back(c);
  for (UChar32 c : samples) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::string character;
    icu::UnicodeString(c).toUTF8String(character);
    const std::string before = "/a" + character + "/b";
    const std::string after = "/a/" + character + "b";
    // In the first text the slash follows the two bytes "/a" and the encoded character, whose
    // length varies from two to four bytes; in the second it is at byte 2.
    EXPECT_EQ(isSeparatorAt(before, 2 + character.size()), standsAlone(before, 2 + character.size())) << std::hex << c;
    EXPECT_EQ(isSeparatorAt(after, 2), standsAlone(after, 2)) << std::hex << c;
  }
}

// Empty text counts as valid. The refused sequences would decode to a slash in two bytes, the
// surrogate U+D800 and 0x110000, so a check of lead and continuation bytes alone would not be
// enough.
TEST(PathRulesTest, ValidatesUtf8) {
  EXPECT_TRUE(isValidUtf8(""));
  EXPECT_TRUE(isValidUtf8("plain"));
  EXPECT_TRUE(isValidUtf8("\u00e9\U0001F600"));
  EXPECT_FALSE(isValidUtf8("\xff"));
  EXPECT_FALSE(isValidUtf8("\xc0\xaf"));
  EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));
  EXPECT_FALSE(isValidUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_EQ(canonicalForm("\xff"), "\xff");       // left as it is
}

}  // namespace
}  // namespace bm
