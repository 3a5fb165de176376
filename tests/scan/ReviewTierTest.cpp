#include <gtest/gtest.h>

#include <cmath>

#include "scan/ReviewTier.h"

namespace bm {
namespace {

TEST(ReviewTierTest, SensitiveNames) {
  // Compared folded, as every other list of secret names: letter case never
  // lets one through.
  for (const char* name :
       {"id_rsa", "id_rsa.pub", ".env", "prod.env.local", "my-credentials.txt", ".keychain", ".ssh", ".gnupg", "my.env",
        "secrets.yaml", "keychain", "Secrets", "Credentials.json", ".password-store"})
    EXPECT_TRUE(ReviewTier::isSensitiveName(name)) << name;
  // Whole names and words only, never a part of a name.
  for (const char* name : {"env", "ssh", "notes.txt", ".environment", ".envrc-notes", "backup-tool", "x.gnupg"})
    EXPECT_FALSE(ReviewTier::isSensitiveName(name)) << name;
}

TEST(ReviewTierTest, PackageNames) {
  for (const char* name : {"Tool.AppDir", "Old.APPDIR", "a.b.appdir"})
    EXPECT_TRUE(ReviewTier::isPackageName(name)) << name;
  for (const char* name : {".AppDir", "AppDir", "folder", "notes.txt", "x.", "Tool.AppImage", "a.appdirs"})
    EXPECT_FALSE(ReviewTier::isPackageName(name)) << name;
}

TEST(ReviewTierTest, DeadlineAfterAddsTheBudgetToTheClock) {
  const UptimeClock clock = [] { return uint64_t{1000}; };
  EXPECT_EQ(ReviewTier::deadlineAfter(2.5, clock), 1000u + 2'500'000'000u);
  EXPECT_EQ(ReviewTier::deadlineAfter(0, clock), 1000u);
  EXPECT_EQ(ReviewTier::deadlineAfter(-3, clock), 1000u);
  EXPECT_EQ(ReviewTier::deadlineAfter(std::nan(""), clock), 1000u);
  EXPECT_EQ(ReviewTier::deadlineAfter(1e300, clock), UINT64_MAX);
}

TEST(ReviewTierTest, UserFolderNames) {
  EXPECT_EQ(ReviewTier::userFolderNames(),
            (std::unordered_set<std::string>{"documents", "desktop", "downloads", "music", "pictures", "videos"}));
}

}  // namespace
}  // namespace bm
