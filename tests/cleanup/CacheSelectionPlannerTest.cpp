/*
 * Checks how planCacheSelections turns enabled and disabled targets into the roots a clean may
 * remove. Enabled paths become candidates, while disabled ones exclude part of a candidate, drop
 * it or block it. A selection that cannot be settled is left out with an error instead of being
 * cleaned. The fixture's tests plan over a temporary home and look at candidates and errors; the
 * last test calls the path helpers directly.
 */
#include <gtest/gtest.h>

#include "base/CleanerError.h"
#include "cleanup/CacheSelectionPlanner.h"
#include "cleanup/CleanupHomeFixture.h"

namespace bm {
namespace {

class CacheSelectionPlannerTest : public test::CleanupHomeFixture {
 protected:
  // Plans with a fresh callback that does not cancel and whose events are dropped; the
  // cancellation test therefore calls the planner itself.
  CacheSelection plan(const std::vector<Target>& targets) {
    test::RecordingCallback callback;
    return planCacheSelections(policy(), targets, callback);
  }
};

TEST_F(CacheSelectionPlannerTest, DisabledChildBecomesAnExclusionOfItsEnabledParent) {
  dir(".cache/pip/http");
  dir(".cache/pip/wheels");
  Target off = target("off", {spec("wheels", "~/.cache/pip/wheels"), spec("ghost", "~/.cache/pip/not-there")});
  off.enabled = false;
  const CacheSelection s = plan({off, target("pip", {spec("pip", "~/.cache/pip")})});
  ASSERT_EQ(s.candidates.size(), 1u);
  EXPECT_EQ(s.candidates[0].path, home + "/.cache/pip");
  // The folder not-there does not exist, yet it is excluded too, so it stays protected if it
  // appears after planning. The list is in path order, not in the order of the specs.
  EXPECT_EQ(s.candidates[0].excludes,
            (std::vector<std::string>{home + "/.cache/pip/not-there", home + "/.cache/pip/wheels"}));
  EXPECT_FALSE(s.candidates[0].preserveRoot);
  EXPECT_EQ(s.candidates[0].targetID, "pip");
  EXPECT_TRUE(s.errors.empty());
}

// What two targets reach is the earlier one's: a later target switched off
// keeps none of it, an earlier one switched off keeps all of it.
TEST_F(CacheSelectionPlannerTest, AFolderTwoTargetsReachFollowsTheEarlierOne) {
  dir(".config/Slack/Cache/Cache_Data");
  dir(".config/Slack/GPUCache");
  Target named = target("named", {spec("cache", "~/.config/Slack/Cache"), spec("gpu", "~/.config/Slack/GPUCache")});
  Target any = target("any", {spec("data", "~/.config", "*/Cache/Cache_Data"), spec("gpu", "~/.config", "*/GPUCache")});
  any.enabled = false;
  // The disabled target also reaches Cache_Data, inside the first target's Cache, and the same
  // GPUCache. Being later, it adds no exclusion.
  CacheSelection s = plan({named, any});
  ASSERT_EQ(s.candidates.size(), 2u);
  EXPECT_EQ(s.candidates[0].path, home + "/.config/Slack/Cache");
  EXPECT_TRUE(s.candidates[0].excludes.empty());
  EXPECT_EQ(s.candidates[1].path, home + "/.config/Slack/GPUCache");
  EXPECT_TRUE(s.errors.empty());

  named.enabled = false;
  any.enabled = true;
  // With the switches reversed, the earlier target's disabled Cache covers Cache_Data and its
  // GPUCache is the very folder the later one wants, so nothing remains to clean.
  s = plan({named, any});
  EXPECT_TRUE(s.candidates.empty());
  EXPECT_TRUE(s.errors.empty());
}

// The reverse nesting of a disabled child: here the outer folder is off and the inner one on, so
// there is no candidate left to carry an exclusion.
TEST_F(CacheSelectionPlannerTest, RootInsideADisabledFolderIsDroppedSilently) {
  dir(".cache/pip/http");
  Target parent = target("parent", {spec("pip", "~/.cache/pip")});
  parent.paths[0].enabled = false;
  parent.paths.push_back(spec("http", "~/.cache/pip/http"));
  const CacheSelection s = plan({parent});
  EXPECT_TRUE(s.candidates.empty());
  EXPECT_TRUE(s.errors.empty());
}

// One folder must not become two candidates, or it would be counted twice. The order in which the
// targets are passed decides whose id it carries.
TEST_F(CacheSelectionPlannerTest, SameRootFromTwoTargetsIsOneCandidateOfTheFirst) {
  dir(".cache/tool/cache");
  const CacheSelection s =
      plan({target("first", {spec("a", "~/.cache/tool/cache")}), target("second", {spec("b", "~/.cache/tool/cache")})});
  ASSERT_EQ(s.candidates.size(), 1u);
  EXPECT_EQ(s.candidates[0].targetID, "first");
  EXPECT_TRUE(s.candidates[0].preserveRoot);
}

// One selection keeps location_data and the other would remove it. Neither wins: both are skipped,
// and each leaves its own error, which is why the same root is listed twice.
TEST_F(CacheSelectionPlannerTest, OverlapsWithDifferentExclusionsAreBothSkipped) {
  dir(".cache/deno/x");
  const CacheSelection s = plan({target("a", {spec("a", "~/.cache/deno", std::nullopt, {"location_data"})}),
                                 target("b", {spec("b", "~/.cache/deno")})});
  EXPECT_TRUE(s.candidates.empty());
  const std::string root = home + "/.cache/deno";
  EXPECT_EQ(s.errors,
            (std::vector<CleanError>{{root, "Skipped overlapping cache selections with incompatible exclusions"},
                                     {root, "Skipped overlapping cache selections with incompatible exclusions"}}));
}

// A relative exclusion is resolved against its own root, so the same text means deno/location_data
// for one target and deno/gen/location_data for the other. An absolute exclusion names one place
// for both, so the nested roots are compatible and both stay candidates.
TEST_F(CacheSelectionPlannerTest, NestedRootsWithTheSameRelativeExclusionAreIncompatible) {
  dir(".cache/deno/gen");
  const std::vector<std::string> rel = {"location_data"};
  EXPECT_TRUE(plan({target("a", {spec("a", "~/.cache/deno", std::nullopt, rel)}),
                    target("b", {spec("b", "~/.cache/deno/gen", std::nullopt, rel)})})
                  .candidates.empty());
  const std::vector<std::string> abs = {home + "/elsewhere"};
  EXPECT_EQ(plan({target("a", {spec("a", "~/.cache/deno", std::nullopt, abs)}),
                  target("b", {spec("b", "~/.cache/deno/gen", std::nullopt, abs)})})
                .candidates.size(),
            2u);
}

// What the refused pattern was meant to keep is unknown, but its folder is known, so the enabled
// root there is blocked. The first error carries the path as written in the spec, the second the
// expanded root.
TEST_F(CacheSelectionPlannerTest, InvalidDisabledPatternBlocksTheRootsItTouches) {
  dir(".cache/pip/http");
  Target t = target("t", {spec("pip", "~/.cache/pip"), spec("bad", "~/.cache/pip", "../x")});
  t.paths[1].enabled = false;
  const CacheSelection s = plan({t});
  EXPECT_TRUE(s.candidates.empty());
  EXPECT_EQ(s.errors,
            (std::vector<CleanError>{
                {"~/.cache/pip", "Could not preserve disabled selection: Invalid disabled relative pattern"},
                {home + "/.cache/pip", "Skipped because a related disabled selection could not be resolved"}}));
}

// A disabled template without a literal prefix cannot say which roots it
// touches, so it blocks every enabled root; an enabled spec's own refusals
// are errors under its template.
TEST_F(CacheSelectionPlannerTest, UnresolvableDisabledTemplateBlocksEveryRoot) {
  dir(".cache/pip");
  dir(".npm/_cacache");
  Target off = target("off", {spec("relative", ".cache")});
  off.enabled = false;
  const CacheSelection s =
      plan({off, target("t", {spec("pip", "~/.cache/pip"), spec("npm", "~/.npm/_cacache"), spec("outside", "/etc")})});
  EXPECT_TRUE(s.candidates.empty());
  // The errors come in the order of the planner's steps, not of the targets: first the refusal of
  // an enabled path, then the disabled path that could not be resolved, then the roots it blocks.
  EXPECT_EQ(s.errors,
            (std::vector<CleanError>{
                {"/etc", "Skipped path outside the user home and owned mock roots: /etc"},
                {".cache", "Could not preserve disabled selection: An absolute path without NUL bytes is required"},
                {home + "/.cache/pip", "Skipped because a related disabled selection could not be resolved"},
                {home + "/.npm/_cacache", "Skipped because a related disabled selection could not be resolved"}}));
}

// A cancelled plan throws and returns no partial selection, which could lack exclusions.
TEST_F(CacheSelectionPlannerTest, CancellationThrows) {
  test::RecordingCallback callback;
  callback.cancelAfter(0);
  EXPECT_THROW(planCacheSelections(policy(), {target("a", {spec("a", "~/.cache")})}, callback), CleanerError);
}

TEST(CacheSelectionHelpersTest, PatternsPrefixesAndOverlap) {
  const PathPolicy paths(HomePaths{"/home/u", "/home/u/.local/share/Trash"}, {});
  // Gives the calls below the same policy() spelling as in the fixture's tests, over a made-up
  // home.
  auto policy = [&paths]() -> const PathPolicy& { return paths; };
  // The trailing slash of the folder is dropped, so the joined pattern has a single slash there.
  EXPECT_EQ(resolveDisabledPattern(policy(), PathSpec{"x", {}, {}, "/a/b/", std::string("c/*.d"), {}, false}),
            "/a/b/c/*.d");
  // An absolute pattern or one with a dot component is refused, since it could lead out of its
  // folder or spell the same path differently.
  for (const char* bad : {"/abs", "a/./b", "a/../b"}) {
    try {
      resolveDisabledPattern(policy(), PathSpec{"x", {}, {}, "/a", std::string(bad), {}, false});
      ADD_FAILURE() << bad;
    } catch (const CleanerError& e) {
      EXPECT_EQ(e.message(), "Invalid disabled relative pattern");
    }
  }
  EXPECT_EQ(globLiteralPrefix(policy(), "/a/b*/c"), "/a");
  EXPECT_EQ(globLiteralPrefix(policy(), "/*/c"), "/");
  EXPECT_EQ(globLiteralPrefix(policy(), "/a/b"), "/a/b");
  EXPECT_FALSE(globLiteralPrefix(policy(), "relative").has_value());
  // A backslash counts as well, because it escapes the next character in a glob.
  EXPECT_TRUE(hasGlobMetacharacters("a\\b"));
  EXPECT_FALSE(hasGlobMetacharacters("a/b"));
  // Case is ignored, so two spellings of one folder overlap. Components are compared whole, so
  // cache2 is not inside cache.
  EXPECT_TRUE(pathsOverlap("/Home/Cache", "/home/cache/x"));
  EXPECT_FALSE(pathsOverlap("/home/cache2", "/home/cache"));
}

}  // namespace
}  // namespace bm
