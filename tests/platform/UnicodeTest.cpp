/*
 * Pins down how names are folded for comparison, composed and ordered for display, including what
 * happens to bytes that are not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/Unicode.h"

namespace bm {
namespace {

TEST(UnicodeTest, FoldsToPrecomposedLowerCase) {
  struct Case {
    std::string input;
    std::string folded;
  };
  const Case cases[] = {
      {".Cache/Thumbnails", ".cache/thumbnails"},
      {"ÅNGSTRÖM", "ångström"},
      {"A\xCC\x8ANGSTRO\xCC\x88M", "ångström"},  // decomposed input
      {"\xE1\xBA\x9E", "\xC3\x9F"},              // capital sharp s
      {"\xC4\xB0", "i\xCC\x87"},                 // dotted capital I, root locale
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(foldedForComparison(c.input), c.folded) << c.input;
}

TEST(UnicodeTest, ComposesOnlyValidUtf8) {
  EXPECT_EQ(precomposed("e\xCC\x81"), "\xC3\xA9");
  EXPECT_EQ(precomposed("plain"), "plain");
  // The valid e plus U+0301 in the middle must stay decomposed too: one bad byte leaves the whole
  // string uncomposed.
  const std::string invalid = "Caf\xE9 e\xCC\x81 \xFF";
  EXPECT_EQ(precomposed(invalid), invalid);  // byte for byte
  EXPECT_EQ(lowercased("ABC\xFF"), "abc\xFF");
  // Only D and J change; 0xC0 is not lowered as if it were Latin-1.
  EXPECT_EQ(foldedForComparison("D\xE9J\xC0"), "d\xE9j\xC0");
  EXPECT_TRUE(containsNonASCII("\xC3\xA9"));
  EXPECT_FALSE(containsNonASCII("abc"));
}

TEST(UnicodeTest, OrdersNamesForDisplay) {
  std::vector<std::string> names{"file10", "File2", "banana", "Apple", "file2", "Éclair", "eclair", "zebra"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return compareForDisplay(a, b) < 0; });
  // Digit runs compare by value, so 2 comes before 10; accent and case only break ties.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Apple", "banana", "eclair", "Éclair", "File2", "file2", "file10", "zebra"}));
  EXPECT_NE(compareForDisplay("a", "A"), 0);  // total order
  EXPECT_EQ(compareForDisplay("same", "same"), 0);
}

}  // namespace
}  // namespace bm
