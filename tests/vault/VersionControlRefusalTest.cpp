#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "support/TempTree.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

// A refusal for a working tree carries the tool its marker shows, however
// the check met the tree: the item inside it, the tree itself, or a folder
// holding one deeper down.
TEST(VersionControlRefusalTest, TheRefusalNamesTheToolOfTheMarkerSeen) {
  test::TempTree tree;
  const std::string home = tree.dir("home");
  std::vector<std::string> roots;
  for (const std::string& root : systemFolders())
    if (root != "/tmp") roots.push_back(root);
  // Nothing is ignored: only Git is ever asked, and it says no.
  const VaultPolicy policy(std::make_shared<const PathPolicy>(HomePaths::forFixture(home)), roots,
                           VCSIgnoreCheck{[](const std::string&, const std::string&) { return false; }});
  auto refusal = [&](const std::string& relative) {
    return policy.checkPath(tree.path("home/" + relative), {home}, "n", nullptr).denied;
  };
  const struct {
    const char* marker;
    bool folder;  // the marker is a folder, else a file
    VersionControl tool;
  } cases[] = {
      {".git", true, VersionControl::git},         {".hg", true, VersionControl::mercurial},
      {".svn", true, VersionControl::subversion},  {".fslckout", false, VersionControl::fossil},
      {"_FOSSIL_", false, VersionControl::fossil},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    const std::string project = "p" + std::to_string(n++);
    const std::string marker = project + "/holder/tree/" + c.marker;
    if (c.folder)
      tree.dir("home/" + marker);
    else
      tree.file("home/" + marker, "checkout");
    tree.file("home/" + project + "/holder/tree/src/main.c", "int main;");
    const Refusal inside(c.tool);
    EXPECT_EQ(refusal(project + "/holder/tree/src/main.c"), inside);
    EXPECT_EQ(refusal(project + "/holder/tree/src"), inside);
    EXPECT_EQ(refusal(project + "/holder/tree"), inside);
    EXPECT_EQ(refusal(project + "/holder"), inside);
    EXPECT_EQ(refusal(project), inside);
  }
  // Fossil's own settings file in the home marks no checkout: what lies
  // beside it is no working tree's.
  tree.file("home/.fossil", "settings");
  tree.file("home/junk/old.log", "x");
  EXPECT_EQ(refusal("junk/old.log"), std::nullopt);
}

}  // namespace
}  // namespace bm
