#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "base/CleanerError.h"
#include "cleanup/CatalogMeasure.h"
#include "cleanup/CleanPlanBuilder.h"
#include "cleanup/CleanupHomeFixture.h"
#include "fs/WorkHandout.h"
#include "platform/FileStatus.h"
#include "platform/HomePaths.h"
#include "support/ProcessHelpers.h"

namespace bm {
namespace {

class CatalogMeasureTest : public test::CleanupHomeFixture {};

TEST_F(CatalogMeasureTest, NoEnabledTargetGivesOnlyTheCompletion) {
  test::RecordingCallback callback;
  Target off = target("off", {spec("p", "~/.cache/pip")});
  off.enabled = false;
  const ScanResult result = measureCatalogTargets(policy(), {off}, callback);
  ASSERT_EQ(callback.events.size(), 1u);
  EXPECT_EQ(callback.events[0], (ProgressEvent{Phase::scanning, 1.0, std::nullopt, 0, 0, ProgressKind::finished}));
  EXPECT_EQ(result.totalBytes, 0u);
  EXPECT_TRUE(result.perTargetBytes.empty());
  EXPECT_TRUE(result.perPathBytes.empty());
  EXPECT_EQ(result.itemCount, 0u);
}

TEST_F(CatalogMeasureTest, MeasuresTargetsAndPathsWithFractions) {
  file(".cache/pip/a", 8192);
  file(".cache/pip/sub/b", 8192);
  file(".npm/_cacache/c", 4096);
  file(".cache/yarn/d", 4096);
  Target a = target("a", {spec("pip", "~/.cache/pip"), spec(std::nullopt, "~/.cache/yarn")});
  file(".npm/_logs/e", 4096);
  Target off = target("off", {spec("x", "~/.npm/_logs")});
  off.enabled = false;
  Target b = target("b", {spec("npm", "~/.npm/_cacache"), spec("missing", "~/.cache/none")});
  b.paths.push_back(spec("disabled", "~/.cache/pip"));
  b.paths.back().enabled = false;

  test::RecordingCallback callback;
  const ScanResult result = measureCatalogTargets(policy(), {a, off, b}, callback);

  ASSERT_EQ(result.perTargetBytes.size(), 2u);
  EXPECT_EQ(result.perTargetBytes[0], (TargetSize{"a", 16384 + 4096}));
  EXPECT_EQ(result.perTargetBytes[1], (TargetSize{"b", 4096}));
  EXPECT_EQ(result.perPathBytes, (std::vector<PathSize>{{"a", "pip", 16384}, {"b", "npm", 4096}, {"b", "missing", 0}}));
  EXPECT_EQ(result.totalBytes, 16384u + 4096 + 4096);
  EXPECT_EQ(result.itemCount, 8u);  // pip, a, sub, b, yarn, d, _cacache, c
  EXPECT_TRUE(result.warnings.empty());

  // Each target starts with its identifier and no path; each root it walks
  // is reported as the path being measured; the end is a finished event.
  std::vector<std::pair<std::optional<std::string>, std::string>> reported;
  for (const ProgressEvent& event : callback.events)
    reported.emplace_back(event.currentTarget,
                          event.kind == ProgressKind::finished ? "finished" : event.targetID.value_or(""));
  using Report = std::pair<std::optional<std::string>, std::string>;
  EXPECT_EQ(reported, (std::vector<Report>{{std::nullopt, "a"},
                                           {home + "/.cache/pip", "a"},
                                           {home + "/.cache/yarn", "a"},
                                           {std::nullopt, "b"},
                                           {home + "/.npm/_cacache", "b"},
                                           {std::nullopt, "finished"}}));
  ASSERT_EQ(callback.events.size(), 6u);
  EXPECT_EQ(callback.events[0].fraction, 0.0);
  EXPECT_EQ(callback.events[2].fraction, 0.0);
  EXPECT_EQ(callback.events[3].fraction, 0.5);
  EXPECT_EQ(callback.events[3].bytesProcessed, 16384u + 4096);
}

// Each byte counts once: a hard-linked file reached through two targets,
// and a root that lies inside a root already measured.
TEST_F(CatalogMeasureTest, HardLinkAndOverlappingRootsCountOnce) {
  const std::string shared = file(".cache/pip/shared", 8192);
  tree.hardlink("home/.cache/pip/shared", "home/.cache/ruff/shared");
  file(".cache/ruff/single", 4096);
  test::RecordingCallback callback;
  const ScanResult result =
      measureCatalogTargets(policy(),
                            {target("a", {spec("pip", "~/.cache/pip")}), target("b", {spec("ruff", "~/.cache/ruff")}),
                             target("c", {spec("ruff_again", "~/.cache/ruff/single")})},
                            callback);
  EXPECT_EQ(result.perTargetBytes[0].bytes, 8192u);
  EXPECT_EQ(result.perTargetBytes[1].bytes, 4096u);
  EXPECT_EQ(result.perTargetBytes[2].bytes, 0u);
}

// The roots are walked side by side; with every folder handed to another
// worker the sums, the warnings and the events are those of one walk after
// another: each target told once its earlier targets are done, a link in the
// first target that reaches it however deep it lies there.
TEST_F(CatalogMeasureTest, SharedWorkGivesTheSameMeasurementAndEvents) {
  for (int i = 0; i < 8; ++i) file(".cache/pip/d" + std::to_string(i) + "/e/f/g", 4096 * (i + 1));
  file(".cache/ruff/linked", 16384);
  tree.hardlink("home/.cache/ruff/linked", "home/.cache/pip/d7/e/f/linked");
  file(".npm/_cacache/c", 4096);
  const std::vector<Target> targets = {
      target("a", {spec("pip", "~/.cache/pip"), spec("none", "~/.cache/none")}),
      target("b", {spec("ruff", "~/.cache/ruff"), spec(std::nullopt, "~/.npm/_cacache")}),
      target("c", {spec("pip_again", "~/.cache/pip/d3")})};
  auto measure = [&](bool eager, std::vector<ProgressEvent>& events) {
    test::RecordingCallback callback;
    ScanResult result =
        measureCatalogTargets(policy(), targets, callback, eager ? WorkHandout::always : WorkHandout::whenIdle);
    for (ProgressEvent& event : callback.events) event.itemsProcessed = 0;  // counted as the workers go
    events = callback.events;
    result.durationMs = 0;
    return result;
  };
  std::vector<ProgressEvent> alone, shared;
  const ScanResult one = measure(false, alone);
  EXPECT_EQ(one.perTargetBytes[1].bytes, 4096u);  // the link counts in a
  for (int round = 0; round < 3; ++round) {
    const ScanResult other = measure(true, shared);
    EXPECT_EQ(other, one);
    EXPECT_EQ(shared, alone);
  }
}

TEST_F(CatalogMeasureTest, ExcludedAndProtectedRootsAddNothingSilently) {
  file(".cache/pip/a", 8192);
  file(".ssh/cache/key", 8192);
  test::RecordingCallback callback;
  const ScanResult result = measureCatalogTargets(
      policy(), {target("a", {spec("pip", "~/.cache/pip", std::nullopt, {"pip"}), spec("ssh", "~/.ssh/cache")})},
      callback);
  EXPECT_EQ(result.totalBytes, 0u);
  EXPECT_TRUE(result.warnings.empty()) << result.warnings[0];
}

// A root that cannot be measured is a warning and the rest is still counted:
// refusals of a spec, a root the scope test refuses ("Skipped " + root), a
// root that cannot be opened (named among the unread roots) and a folder
// below one that cannot.
TEST_F(CatalogMeasureTest, RootsThatCannotBeMeasuredAreWarnings) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  chmod(tree.root().c_str(), 0755);
  file("notes/a.txt", 4096);
  file(".cache/pip/a", 8192);
  const std::string closed = dir(".cache/closed");
  file(".cache/closed/b", 8192);
  file(".cache/half/c", 4096);
  const std::string shut = dir(".cache/half/shut");
  file(".cache/half/shut/d", 8192);
  chmod(closed.c_str(), 0);
  chmod(shut.c_str(), 0);
  const std::vector<Target> targets = {
      target("t", {spec("notes", "~/notes"), spec("glob", "~/.cache", std::string("../x")), spec("pip", "~/.cache/pip"),
                   spec("closed", "~/.cache/closed"), spec("half", "~/.cache/half")})};
  const std::vector<std::string> expected = {
      "Skipped " + home + "/notes: Path is not a recognized cache: " + home + "/notes",
      "Rejected invalid relative glob: ../x",
      "Opening directory " + closed + ": Permission denied",
      "Opening directory " + shut + ": Permission denied",
  };
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        test::RecordingCallback quiet;
        const ScanResult result = measureCatalogTargets(policy(), targets, quiet);
        const bool ok =
            result.warnings == expected && result.totalBytes == 8192 + 4096 &&
            result.perPathBytes ==
                std::vector<PathSize>{
                    {"t", "notes", 0}, {"t", "glob", 0}, {"t", "pip", 8192}, {"t", "closed", 0}, {"t", "half", 4096}} &&
            // The root that could not be read at all is named, for the Sweep to
            // say it left it out; the one read in part is not.
            result.unreadRoots == std::vector<UnreadRoot>{{"t", closed}};
        if (!ok)
          for (const std::string& w : result.warnings) std::fprintf(stderr, "%s\n", w.c_str());
        return ok;
      },
      &why))
      << why;
}

TEST_F(CatalogMeasureTest, CancellingBetweenTargetsStopsBeforeTheNextEvent) {
  file(".cache/pip/a", 8192);
  test::RecordingCallback callback;
  callback.cancelAfter(1);
  try {
    measureCatalogTargets(
        policy(), {target("a", {spec("pip", "~/.cache/pip")}), target("b", {spec("pip2", "~/.cache/pip")})}, callback);
    FAIL() << "not cancelled";
  } catch (const CleanerError& e) {
    EXPECT_EQ(e.kind(), CleanerError::Kind::OperationCancelled);
    EXPECT_EQ(e.message(), "Operation cancelled");
  }
  EXPECT_EQ(callback.events.size(), 1u);
}

// A home moved to another disk and linked from where the password database
// names it: the Sweep measures what lies in it, and plans it, with no
// warning; a cache folder that is a link inside the home stays out.
TEST_F(CatalogMeasureTest, AHomeReachedThroughALinkIsMeasuredAndPlanned) {
  const std::string real = tree.dir("data/ada");
  const std::string pip = tree.sizedFile("data/ada/.cache/pip/wheel", 8192);
  tree.sizedFile("elsewhere/yarn/blob", 8192);
  tree.symlink(tree.path("elsewhere/yarn"), "data/ada/.cache/yarn");
  const PathPolicy paths(HomePaths::forFixture(tree.symlink(real, "ada")));
  ASSERT_EQ(paths.home(), real);
  const std::vector<Target> targets = {target("t", {spec("pip", "~/.cache/pip"), spec("yarn", "~/.cache/yarn")})};

  test::RecordingCallback measuring;
  const ScanResult measured = measureCatalogTargets(paths, targets, measuring);
  EXPECT_EQ(measured.perPathBytes,
            (std::vector<PathSize>{{"t", "pip", statPath(pip)->allocatedBytes()}, {"t", "yarn", 0}}));
  EXPECT_TRUE(measured.warnings.empty());

  test::RecordingCallback planning;
  const CleanPlan plan = buildCleanPlan(paths, targets, planning);
  ASSERT_EQ(plan.paths.size(), 1u);
  EXPECT_EQ(plan.paths[0].url, real + "/.cache/pip");
  EXPECT_TRUE(plan.errors.empty());
}

}  // namespace
}  // namespace bm
