/*
 * Checks the value types that scans and cleans pass around: what a target says about coming back,
 * equality, identity strings, saturating sums and the mapping of system errors to CleanerError
 * kinds. The tests need no files and share no state.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

#include "base/CleanerError.h"
#include "base/ProgressEvent.h"
#include "base/SaturatingAdd.h"
#include "cleanup/ScanResult.h"
#include "cleanup/Target.h"

namespace bm {
namespace {

// How a target comes back is what its row declares; tier and risk say
// nothing of it.
TEST(CleanupModelTest, RebuildsItselfAndFeltOnceFollowWhatTheRowDeclares) {
  // Risk and tier are the same in all three rows, so the differing answers can come from comesBack
  // alone. A target that is gone for good is neither rebuilt nor felt once.
  struct Case {
    ComesBack comesBack;
    bool rebuilds;
    bool feltOnce;
  };
  const Case cases[] = {
      {ComesBack::rebuildsHere, true, false},
      {ComesBack::downloadsAgain, false, true},
      {ComesBack::goneForGood, false, false},
  };
  for (const Case& c : cases) {
    Target t;
    t.risk = RiskLevel::disruptive;
    t.riskTier = RiskTier::largeRedownload;
    t.comesBack = c.comesBack;
    EXPECT_EQ(t.rebuildsItself(), c.rebuilds);
    EXPECT_EQ(t.isFeltOnce(), c.feltOnce);
  }
}

TEST(CleanupModelTest, EqualityComparesEveryField) {
  Target a;
  a.id = "browser_caches";
  Target b = a;
  EXPECT_EQ(a, b);
  // Changes one field that is no part of the target's identity; the two must differ even with
  // equal ids.
  b.estimatedBytes = 1;
  EXPECT_NE(a, b);

  PathSpec p{std::nullopt, std::nullopt, std::nullopt, "~/x", std::nullopt, {}, true};
  EXPECT_EQ(p, (PathSpec{std::nullopt, std::nullopt, std::nullopt, "~/x", std::nullopt, {}, true}));
}

TEST(CleanupModelTest, PathSizeIdentityIsTargetSlashPath) {
  EXPECT_EQ((PathSize{"browser_caches", "chrome_code", 0}).id(), "browser_caches/chrome_code");
  // The slash stays even when the path id is empty.
  EXPECT_EQ((PathSize{"t", "", 0}).id(), "t/");
}

TEST(CleanupModelTest, ProgressEventsWithNaNFractionsAreUnequal) {
  ProgressEvent a{Phase::scanning, std::nan(""), std::nullopt, 0, 0};
  // NaN is unequal to itself, so an event holding one does not even equal itself. Zero and
  // negative zero do compare equal.
  EXPECT_NE(a, a);
  ProgressEvent zero{Phase::scanning, 0.0, std::nullopt, 0, 0};
  ProgressEvent negativeZero{Phase::scanning, -0.0, std::nullopt, 0, 0};
  EXPECT_EQ(zero, negativeZero);
}

TEST(CleanupModelTest, SaturatingAddNeverWraps) {
  // Plain unsigned addition would wrap here and give 3.
  EXPECT_EQ(saturatingAdd(UINT64_MAX - 1, 5), UINT64_MAX);
  EXPECT_EQ(saturatingAdd(2, 3), 5u);
}

TEST(CleanerErrorTest, TextIsTheMessageAndCaseMatters) {
  CleanerError cancelled = CleanerError::operationCancelled();
  EXPECT_STREQ(cancelled.what(), "Operation cancelled");
  EXPECT_TRUE(cancelled.isCancellation());
  EXPECT_NE(CleanerError::ioError("x"), CleanerError::accessDenied("x"));
  EXPECT_EQ(CleanerError::ioError("x"), CleanerError::ioError("x"));
}

TEST(CleanerErrorTest, SystemFailuresMapToCases) {
  struct Case {
    int error;
    CleanerError::Kind kind;
  };
  // Both permission errors share a kind, and ELOOP, the error for a symbolic link in the way,
  // counts as a safety violation. ENOENT and EIO show the general I/O case.
  const Case cases[] = {{EPERM, CleanerError::Kind::AccessDenied},
                        {EACCES, CleanerError::Kind::AccessDenied},
                        {ELOOP, CleanerError::Kind::SafetyViolation},
                        {ENOENT, CleanerError::Kind::IoError},
                        {EIO, CleanerError::Kind::IoError}};
  for (const Case& c : cases) EXPECT_EQ(CleanerError::fromErrno("Opening", "/a b", c.error).kind(), c.kind);
  EXPECT_EQ(CleanerError::fromErrno("Opening", "/a b", ENOENT).message(), "Opening /a b: No such file or directory");
}

}  // namespace
}  // namespace bm
