/*
 * Checks three conversions between full paths and their tilde form: expanding, abbreviating, and
 * abbreviating inside a line of text. The home is passed in as /home/u, so the results do not
 * depend on who runs the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/HomePath.h"

namespace bm {
namespace {

TEST(HomePath, TildeExpandsOnlyAsTheWholeFirstComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"~", "/home/u"},     {"~/", "/home/u/"}, {"~/a/b", "/home/u/a/b"}, {"~a", "~a"}, {"~user/a", "~user/a"},
      {"/x/~/y", "/x/~/y"}, {"", ""},           {"a/~", "a/~"},
  };
  for (const auto& [path, expanded] : cases) EXPECT_EQ(expandedHomePath(path, "/home/u"), expanded) << path;
}

TEST(HomePath, AbbreviatingUndoesExpandingBelowTheHomeFolder) {
  for (std::string path : {"/home/u", "/home/u/a", "/home/u/a/b c"})
    EXPECT_EQ(expandedHomePath(abbreviatedHomePath(path, "/home/u"), "/home/u"), path);
  // /home/user begins with the characters of /home/u, but not at the end of a component; a bare
  // prefix match would give ~ser.
  EXPECT_EQ(abbreviatedHomePath("/home/user", "/home/u"), "/home/user");
}

TEST(HomePath, ALineNamesOnlyPlacesInTheHomeFromIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Removing /home/u/.local/share/Trash/files/a b: Permission denied",
       "Removing ~/.local/share/Trash/files/a b: Permission denied"},
      {"Emptying /home/u: Busy", "Emptying ~: Busy"},
      {"/home/u/x and /home/u/y", "~/x and ~/y"},
      {"Removing /home/user/x: Busy", "Removing /home/user/x: Busy"},
      {"Removing /mnt/home/u/x: Busy", "Removing /mnt/home/u/x: Busy"},
      {"Removing /media/.Trash-0/files/x: Busy", "Removing /media/.Trash-0/files/x: Busy"},
  };
  // Each place must begin with the home: /mnt/home/u/x only contains it and stays as it is.
  for (const auto& [line, shown] : cases) EXPECT_EQ(homeAbbreviatedLine(line, "/home/u"), shown) << line;
  // An empty home must leave the line alone, since an empty prefix would match anywhere.
  EXPECT_EQ(homeAbbreviatedLine("Removing /x: Busy", ""), "Removing /x: Busy");
}

}  // namespace
}  // namespace bm
