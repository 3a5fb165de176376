/*
 * Checks the path rules that decide what the vault may take: case and accent folding, the system
 * folder list, the text names of refusals, and path resolution. Resolution yields either a path or
 * a refusal, which a helper flattens into one string for comparison. The resolution test builds a
 * real tree with links, because those outcomes depend on what is on disk.
 */
#include <gtest/gtest.h>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "support/TempTree.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

TEST(VaultRulesTest, FoldingLowersAndComposes) {
  EXPECT_EQ(foldedPath("/Home/A/DOCUMENTS/x"), "/home/a/documents/x");
  // A decomposed e-acute folds like the precomposed one.
  EXPECT_EQ(foldedPath("/Caf\x65\xcc\x81"), foldedPath("/CAF\xc3\x89"));
  // Folding leaves separators alone, so doubled and trailing slashes survive it; dropping them is
  // left to the resolver.
  EXPECT_EQ(foldedPath("/a//b/"), "/a//b/");
}

// The usual homes and removable volumes lie outside every system folder,
// so a home there is never refused whole.
TEST(VaultRulesTest, SystemFoldersLeaveHomesAndVolumesOut) {
  for (const std::string& folder : systemFolders()) {
    EXPECT_EQ(folder.front(), '/') << folder;
    for (const char* path : {"/home/a/Projects", "/media/a/usb/x", "/mnt/data/x", "/"})
      EXPECT_FALSE(pathIsWithin(path, folder)) << path << " in " << folder;
  }
}

TEST(VaultRulesTest, DenyReasonNamesRoundTrip) {
  // The cast relies on the enum values running from 0 without gaps up to the count.
  for (int i = 0; i < refusalKindCount; ++i) {
    auto reason = static_cast<RefusalKind>(i);
    EXPECT_EQ(parseRefusalKind(toString(reason)), reason);
  }
  EXPECT_STREQ(toString(RefusalKind::identityChanged), "identityChanged");
  EXPECT_STREQ(toString(RefusalKind::systemPath), "systemPath");
  EXPECT_FALSE(parseRefusalKind("SystemPath"));
}

// The resolved path, or "denied: <reason>".
std::string resolved(const std::string& path) {
  auto result = resolveVaultPath(path);
  if (auto* reason = std::get_if<Refusal>(&result)) return std::string("denied: ") + toString(*reason);
  return std::get<std::string>(result);
}

TEST(VaultRulesTest, ResolvesWithoutFollowingLinks) {
  test::TempTree tree;
  tree.file("a/b/file", "x");
  tree.symlink(tree.path("a/b"), "a/link");
  tree.symlink(tree.path("a/b/file"), "a/b/filelink");
  const std::string root = tree.root();

  EXPECT_EQ(resolved(root + "//a//b/"), root + "/a/b");
  // Extra slashes are dropped, but dot components are refused rather than collapsed, and they
  // share the refusal used for links.
  EXPECT_EQ(resolved(root + "/a/./b"), "denied: symlinkInPath");
  EXPECT_EQ(resolved(root + "/a/../a"), "denied: symlinkInPath");
  EXPECT_EQ(resolved(root + "/a/missing/file"), "denied: unreadable");
  EXPECT_EQ(resolved(root + "/a/link/file"), "denied: symlinkInPath");
  EXPECT_EQ(resolved(root + "/a/b/filelink"), "denied: symlinkInPath");
  EXPECT_EQ(resolved("a/b"), "denied: outsideGrantedScope");
  EXPECT_EQ(resolved("~x"), "denied: outsideGrantedScope");
  // The explicit length keeps the zero byte and the "b" after it; a plain literal would end at
  // "/a".
  EXPECT_EQ(resolved(std::string("/a\0b", 4)), "denied: outsideGrantedScope");
  EXPECT_EQ(resolved("/"), std::string("/"));
}

}  // namespace
}  // namespace bm
