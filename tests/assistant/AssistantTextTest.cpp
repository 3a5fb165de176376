/*
 * Checks the text helpers for counting, cutting, cleaning and splitting. Lengths are in characters
 * as a reader sees them, not in bytes or code points, and invalid UTF-8 turns into U+FFFD instead
 * of failing.
 */
#include <gtest/gtest.h>

#include "assistant/AssistantText.h"

namespace bm {
namespace {

TEST(AssistantTextTest, CountsAndCutsWholeCharacters) {
  const std::string accented = "e\u0301";                                   // e + combining acute: one character
  // Five code points held together by U+200D; a cut must keep all of them or none.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one emoji sequence
  EXPECT_EQ(characterCount(""), 0u);
  EXPECT_EQ(characterCount("abc"), 3u);
  EXPECT_EQ(characterCount(accented + accented), 2u);
  EXPECT_EQ(characterCount(family + "x"), 2u);
  EXPECT_EQ(firstCharacters(accented + "bc", 1), accented);
  EXPECT_EQ(firstCharacters(family + family, 1), family);
  EXPECT_EQ(firstCharacters("abc", 10), "abc");
  EXPECT_EQ(firstCharacters("abc", 0), "");
  // A carriage return and line feed pair counts as one character here, although shownText below
  // turns it into two spaces.
  EXPECT_EQ(characterCount("\r\n"), 1u);
}

TEST(AssistantTextTest, ReplacesInvalidUtf8) {
  // The literals are split because "b" is a hex digit and would otherwise be read as part of the
  // \xff escape. The final \xc3 opens a two-byte sequence that never ends, so it becomes a single
  // replacement character.
  EXPECT_EQ(utf8WithReplacement("a\xff"
                                "b\xc3"),
            "a\uFFFD"
            "b\uFFFD");
  EXPECT_TRUE(isValidUtf8("caf\u00e9"));
  EXPECT_FALSE(isValidUtf8("caf\xe9"));
}

TEST(AssistantTextTest, ShownTextHasNoControlOrBidiCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a\tb\nc\r\nd", "a b c  d"},
      {"bell\x07 esc\x1b[31mred\x7f", "bell esc[31mred"},
      {"c1\u0085x\u009by", "c1 xy"},
      {"evil\u202Etxt.exe", "eviltxt.exe"},
      {"\u2066isolate\u2069 \u200Fmark\u200E \u061Calm", "isolate mark alm"},
      {"line\u2028para\u2029end", "line para end"},
      {"bad\xff", "bad\uFFFD"},
      {"\u00e9\u4e2d\U0001F600", "\u00e9\u4e2d\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(shownText(c.in), c.out) << c.in;
}

TEST(AssistantTextTest, SplitsLinesAndWords) {
  using Lines = std::vector<std::string>;
  // Empty lines are dropped, so "\r\n" adds no blank entry between "b" and "c".
  EXPECT_EQ(nonEmptyLines("a\n\nb\r\nc\rd\x0b"
                          "e\x0c"
                          "f\u0085g\u2028h\u2029i\n"),
            (Lines{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
  EXPECT_EQ(nonEmptyLines(""), Lines{});
  using Words = std::vector<std::string_view>;
  // The words are views into the text passed in, so they are valid only while that text lives.
  EXPECT_EQ(whitespaceSeparated("  one\u00a0two\tthree\n "), (Words{"one", "two", "three"}));
  // Trimming also covers the no-break space and U+3000, but leaves the spaces between words alone.
  EXPECT_EQ(trimmedOfSpaces("\t \u00a0 mid dle \u3000"), "mid dle");
  EXPECT_EQ(trimmedOfSpaces("   "), "");
  EXPECT_TRUE(containsIgnoringCase("Please RUN claude Login", "login"));
  EXPECT_FALSE(containsIgnoringCase("nothing here", "login"));
}

}  // namespace
}  // namespace bm
