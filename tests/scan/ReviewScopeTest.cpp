#include <gtest/gtest.h>

#include "scan/ReviewScope.h"

namespace bm {
namespace {

using Placement = ReviewScope::Placement;

const char* nameOf(Placement p) {
  switch (p) {
    case Placement::outside:
      return "outside";
    case Placement::inside:
      return "inside";
    case Placement::passThrough:
      return "passThrough";
  }
  return "?";
}

struct Case {
  const char* path;
  Placement expected;
};

void expectPlacements(const ReviewScope& scope, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_STREQ(nameOf(scope.classify(c.path)), nameOf(c.expected)) << c.path;
}

TEST(ReviewScopeTest, HomeScopeTable) {
  const ReviewScope scope = ReviewScope::home("/home/ann");
  expectPlacements(scope, {
                              {"/home/ann", Placement::inside},
                              {"/home/ann/Projects", Placement::inside},
                              {"/home/ann/Projects/Caches", Placement::inside},
                              {"/home/ann/.cache", Placement::outside},
                              {"/home/ann/.local", Placement::outside},
                              {"/home/ann/Projects/.cache", Placement::inside},
                              {"/home", Placement::inside},
                          });
}

TEST(ReviewScopeTest, HomeScopeSettings) {
  const ReviewScope scope = ReviewScope::home("/home/ann");
  EXPECT_EQ(scope.roots, std::vector<std::string>{"/home/ann"});
  EXPECT_TRUE(scope.rules.empty());  // the hidden folders stay out, the Trash with them
  EXPECT_EQ(scope.skippedNames, ReviewScope::defaultSkippedNames());
  EXPECT_EQ(scope.hiddenChildrenSkipped, std::vector<std::string>{"/home/ann"});
  for (const char* name : {"node_modules", ".venv", "site-packages", ".build"})
    EXPECT_TRUE(ReviewScope::defaultSkippedNames().count(name)) << name;
  EXPECT_EQ(ReviewScope::defaultSkippedNames().size(), 4u);
}

TEST(ReviewScopeTest, NoRulesPlacesEverythingInside) {
  const ReviewScope scope({"/"}, {}, {}, {});
  expectPlacements(scope, {{"/", Placement::inside}, {"/a/.hidden", Placement::inside}, {"/x/y", Placement::inside}});
}

TEST(ReviewScopeTest, DecomposedAndPrecomposedAccentsMatch) {
  // "José" written precomposed in the rule and decomposed in the path, and the reverse.
  const ReviewScope precomposedRule({"/"}, {{"/home/Jos\u00e9/Music", false}}, {}, {});
  EXPECT_EQ(precomposedRule.classify("/home/Jose\u0301/Music/a"), Placement::outside);
  const ReviewScope decomposedRule({"/"}, {{"/home/Jose\u0301/Music", false}}, {}, {});
  EXPECT_EQ(decomposedRule.classify("/HOME/jos\u00c9/music"), Placement::outside);
}

TEST(ReviewScopeTest, FirstOfEqualRulesDecides) {
  const ReviewScope scope({"/"}, {{"/a/b", false}, {"/A/B", true}}, {}, {});
  EXPECT_EQ(scope.classify("/a/b/c"), Placement::outside);
  const ReviewScope reversed({"/"}, {{"/A/B", true}, {"/a/b", false}}, {}, {});
  EXPECT_EQ(reversed.classify("/a/b/c"), Placement::inside);
}

TEST(ReviewScopeTest, HiddenChildrenOfTheRoot) {
  const ReviewScope scope({"/"}, {}, {}, {"/"});
  EXPECT_EQ(scope.classify("/.vol"), Placement::outside);
  EXPECT_EQ(scope.classify("/home"), Placement::inside);
  EXPECT_EQ(scope.classify("/home/.x"), Placement::inside);
}

TEST(ReviewScopeTest, ExcludeWithoutIncludeBelowIsOutsideEvenWithIncludeElsewhere) {
  const ReviewScope scope({"/"}, {{"/a", false}, {"/b/c", true}}, {}, {});
  EXPECT_EQ(scope.classify("/a"), Placement::outside);
  EXPECT_EQ(scope.classify("/b"), Placement::inside);
}

// A "*" component of a rule stands for any one name: a snap's revision, a
// Flatpak's id.
TEST(ReviewScopeTest, AStarComponentStandsForAnyOneName) {
  const ReviewScope scope({"/home/ann"},
                          {{"/home/ann/snap/*/*/.mozilla", false}, {"/home/ann/.var/app/*/cache", false}}, {}, {});
  expectPlacements(scope, {
                              {"/home/ann/snap/firefox/common/.mozilla", Placement::outside},
                              {"/home/ann/snap/firefox/123/.MOZILLA/firefox/x.default", Placement::outside},
                              {"/home/ann/snap/firefox/common", Placement::inside},
                              {"/home/ann/snap/firefox/common/x/.mozilla", Placement::inside},
                              {"/home/ann/snap/firefox/.mozilla", Placement::inside},
                              {"/home/ann/snap/*/*/.mozillas", Placement::inside},
                              {"/home/ann/.var/app/org.x.Y/cache/z", Placement::outside},
                              {"/home/ann/.var/app/org.x.Y/data", Placement::inside},
                              {"/home/ann/.var/app/cache", Placement::inside},
                          });
}

}  // namespace
}  // namespace bm
