#include <gtest/gtest.h>

#include "support/TempTree.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

TEST(VaultRulesTest, FoldingLowersAndComposes) {
  EXPECT_EQ(foldedPath("/Users/A/DOCUMENTS/x"), "/users/a/documents/x");
  // A decomposed e-acute folds like the precomposed one.
  EXPECT_EQ(foldedPath("/Caf\x65\xcc\x81"), foldedPath("/CAF\xc3\x89"));
  EXPECT_EQ(foldedPath("/a//b/"), "/a//b/");
}

TEST(VaultRulesTest, SensitiveNames) {
  struct Case {
    const char* path;
    bool sensitive;
  };
  const Case cases[] = {
      {"/Users/a/Library/Application Support/Chrome/Default/Local Storage/leveldb/000003.log", true},
      {"/Users/a/Tax 2023.numbers", true},
      {"/Users/a/holiday.JPG", true},
      {"/Users/a/.profile", false},
      {"/Users/a/notes.txt", false},
      {"/Users/a/taxi", true},          // word prefix "tax"
      {"/Users/a/my-backups", true},    // word "backups"
      {"/Users/a/2023exported", true},  // digits separate words
      {"/Users/a/id_rsa", true},
      {"/Users/a/server.PEM", true},
      {"/Users/a/login.keychain", true},
      {"/Users/a/App/databases/x", true},
      {"/Users/tokenizer/build/out.o", true},  // the home folder's own name counts
      {"/", false},
      {"", false},
      {"/Users/a/archive.zip", false},
      {"/Users/a/.db", false},                       // the only dot is the first character
      {"/Users/a/R\xc3\x89SUM\xc3\x89.txt", false},  // folds to "résumé", not "resume"
  };
  for (const Case& c : cases) EXPECT_EQ(isSensitiveName(c.path), c.sensitive) << c.path;
}

TEST(VaultRulesTest, VersionControlNamesAreExact) {
  EXPECT_TRUE(isVersionControlFolderName(".git"));
  EXPECT_TRUE(isVersionControlFolderName(".fossil"));
  EXPECT_FALSE(isVersionControlFolderName(".GIT"));
  EXPECT_FALSE(isVersionControlFolderName("git"));
  EXPECT_EQ(versionControlFolderNames().size(), 4u);
}

TEST(VaultRulesTest, FixedTables) {
  ASSERT_EQ(vaultSystemRoots().size(), 14u);
  EXPECT_EQ(vaultSystemRoots().back(), "/tmp");
}

TEST(VaultRulesTest, DenyReasonNamesRoundTrip) {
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
  EXPECT_EQ(resolved(root + "/a/./b"), "denied: symlinkInPath");
  EXPECT_EQ(resolved(root + "/a/../a"), "denied: symlinkInPath");
  EXPECT_EQ(resolved(root + "/a/missing/file"), "denied: unreadable");
  EXPECT_EQ(resolved(root + "/a/link/file"), "denied: symlinkInPath");
  EXPECT_EQ(resolved(root + "/a/b/filelink"), "denied: symlinkInPath");
  EXPECT_EQ(resolved("a/b"), "denied: outsideGrantedScope");
  EXPECT_EQ(resolved("~x"), "denied: outsideGrantedScope");
  EXPECT_EQ(resolved(std::string("/a\0b", 4)), "denied: outsideGrantedScope");
  EXPECT_EQ(resolved("/"), std::string("/"));
}

}  // namespace
}  // namespace bm
