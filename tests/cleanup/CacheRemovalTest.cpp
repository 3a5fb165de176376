/*
 * Runs cleanCachesInPlace on real files under a fixture home and checks what is gone, what stays,
 * and what the result and the progress events say about it. Each test builds its tree, names the
 * roots through targets, and passes a recording callback that can also cancel after a set number
 * of events. A cancelled run ends in CacheRemovalCancelled, which carries the counts of what was
 * removed until then.
 */
#include <gtest/gtest.h>

#include "cleanup/CacheRemoval.h"
#include "cleanup/CleanupHomeFixture.h"
#include "platform/FileStatus.h"

namespace bm {
namespace {

class CacheRemovalTest : public test::CleanupHomeFixture {
 protected:
  // Counts the disk space a file takes, in blocks of 512 bytes, not its length. The path must
  // exist, so tests call this before the clean.
  static uint64_t allocated(const std::string& path) { return statPath(path)->blocks * 512; }
};

TEST_F(CacheRemovalTest, RemovesInPlaceAndLeavesWhatMustStay) {
  const std::string a = file(".cache/pip/http/a", 8192);
  const std::string b = file(".cache/pip/wheels/b", 4096);
  const std::string x = file(".gradle/caches/modules/x", 8192);
  const std::string y = file(".gradle/caches/mixed/y", 4096);
  const std::string lock = file(".gradle/caches/keep.lock", 10);
  const std::string innerLock = file(".gradle/caches/mixed/keep.lock", 10);
  const std::string secret = file(".gradle/caches/credentials.txt", 10);
  const std::string precious = file("Documents/precious.txt", 10);
  const std::string link = tree.symlink(home + "/Documents", "home/.gradle/caches/link");
  const uint64_t pipBytes = allocated(a) + allocated(b);
  // Only the four removed files are summed. The folders removed with them count in filesRemoved
  // but add nothing to the bytes.
  const uint64_t bytes = pipBytes + allocated(x) + allocated(y);

  test::RecordingCallback callback;
  const CleanResult result =
      cleanCachesInPlace(policy(),
                         {target("pip", {spec("pip", "~/.cache/pip")}),
                          target("gradle", {spec("gradle", "~/.gradle/caches", std::nullopt, {"*.lock"})})},
                         callback);

  EXPECT_FALSE(test::pathExists(home + "/.cache/pip"));
  EXPECT_TRUE(test::pathExists(home + "/.gradle/caches"));  // a preserved root is emptied, not removed
  for (const std::string& gone : {x, y, home + "/.gradle/caches/modules"}) EXPECT_FALSE(test::pathExists(gone)) << gone;
  for (const std::string& kept : {lock, innerLock, secret, precious, link}) EXPECT_TRUE(test::pathExists(kept)) << kept;

  EXPECT_EQ(result.bytesRemoved, bytes);
  EXPECT_EQ(result.freeableBytes, bytes);
  EXPECT_EQ(result.filesRemoved, 8u);  // a, http, b, wheels, pip, x, modules, y
  const std::string mixed = home + "/.gradle/caches/mixed";
  // The folder mixed loses y but still holds its excluded keep.lock, so removing the folder itself
  // fails with ENOTEMPTY and is reported. The kept lock files and the credentials file give no
  // errors of their own.
  EXPECT_EQ(result.errors,
            (std::vector<CleanError>{{link, "Symlinks are not allowed: " + link},
                                     {mixed, "Removing " + mixed + ": Directory not empty", ENOTEMPTY}}));
  EXPECT_FALSE(result.logPath.has_value());

  // One event comes before each root, with the share of roots already done (0 of 2, then 1 of 2)
  // and the bytes removed so far; the second therefore carries pip's bytes alone. The closing
  // event has no path.
  const std::vector<ProgressEvent> expected = {
      {Phase::cleaning, 0, home + "/.cache/pip", 0, 0, ProgressKind::progress, ProgressStep::removing},
      {Phase::cleaning, 0.5, home + "/.gradle/caches", pipBytes, 0, ProgressKind::progress, ProgressStep::removing},
      {Phase::cleaning, 1.0, std::nullopt, bytes, 0, ProgressKind::finished},
  };
  EXPECT_EQ(callback.events, expected);
}

// A root the policy does not recognize as a cache gives an error in the result, not an exception.
TEST_F(CacheRemovalTest, RefusedRootIsAnErrorAndStaysWhole) {
  const std::string note = file("notes/a.txt", 100);
  test::RecordingCallback callback;
  const CleanResult result = cleanCachesInPlace(policy(), {target("t", {spec("p", "~/notes")})}, callback);
  EXPECT_TRUE(test::pathExists(note));
  EXPECT_EQ(result.filesRemoved, 0u);
  EXPECT_EQ(result.errors,
            (std::vector<CleanError>{{home + "/notes", "Path is not a recognized cache: " + home + "/notes"}}));
}

// Roots are handled in order, so pip is gone completely when the stop is noticed, and yarn has not
// been touched.
TEST_F(CacheRemovalTest, StoppedBetweenRootsReportsWhatWentAndLeavesTheRest) {
  const std::string a = file(".cache/pip/a", 8192);
  const std::string b = file(".cache/yarn/b", 8192);
  test::RecordingCallback callback;
  callback.cancelAfter(2);  // right after the second root's "Cleaning caches"
  try {
    cleanCachesInPlace(policy(), {target("t", {spec("pip", "~/.cache/pip"), spec("yarn", "~/.cache/yarn")})}, callback);
    ADD_FAILURE() << "not cancelled";
  } catch (const CacheRemovalCancelled& stopped) {
    EXPECT_TRUE(stopped.isCancellation());
    EXPECT_STREQ(stopped.what(), "Operation cancelled");
    EXPECT_EQ(stopped.removed().filesRemoved, 2u);  // a and its folder
    EXPECT_GT(stopped.removed().bytesRemoved, 0u);
    EXPECT_EQ(stopped.removed().freeableBytes, stopped.removed().bytesRemoved);
  }
  EXPECT_FALSE(test::pathExists(a));
  EXPECT_TRUE(test::pathExists(b));
}

// A stop at the very start ends in the same exception as a later one, with zero counts, so a
// caller can handle both alike.
TEST_F(CacheRemovalTest, AStopBeforeTheFirstRootRemovesNothingAndSaysSo) {
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back(file(".cache/big/f" + std::to_string(i), 4096));
  test::RecordingCallback callback;
  callback.cancelAfter(0);
  try {
    cleanCachesInPlace(policy(), {target("t", {spec("big", "~/.cache/big")})}, callback);
    ADD_FAILURE() << "not cancelled";
  } catch (const CacheRemovalCancelled& stopped) {
    EXPECT_EQ(stopped.removed().filesRemoved, 0u);
    EXPECT_EQ(stopped.removed().bytesRemoved, 0u);
  }
  for (const std::string& f : files) EXPECT_TRUE(test::pathExists(f)) << f;
}

}  // namespace
}  // namespace bm
