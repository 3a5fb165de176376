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
  EXPECT_EQ(abbreviatedHomePath("/home/user", "/home/u"), "/home/user");
}

}  // namespace
}  // namespace bm
