#include <gtest/gtest.h>

#include "apps/LeftoverTables.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "apps/OrphanLocationRule.h"
#include "platform/Home.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

using Kind = OrphanLocationRule::NameForm::Kind;

std::optional<OrphanLocationRule> ruleOf(const std::string& id) {
  for (const LeftoverLocation& location : leftoverLocations())
    if (location.id == id) return OrphanLocationRule::fromLocation(location, *test::pathsOf("/home/ann"));
  return std::nullopt;
}

TEST(OrphanLocationRuleTest, TheTableGivesTwelveRulesInOrder) {
  OrphanLeftoverPlanner planner(test::pathsOf("/home/ann"), {}, leftoverLocations(), Date::now());
  std::vector<std::string> ids;
  for (const OrphanLocationRule& rule : planner.rules()) ids.push_back(rule.location.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"application_support", "caches", "preferences", "preferences_byhost",
                                           "containers", "saved_state", "http_storages", "webkit", "cookies", "logs",
                                           "application_scripts", "synced_preferences"}));
  EXPECT_EQ(ruleOf("saved_state")->form, (OrphanLocationRule::NameForm{Kind::suffix, ".savedstate"}));
  EXPECT_EQ(ruleOf("preferences_byhost")->form.kind, Kind::hostSuffix);
  EXPECT_EQ(ruleOf("caches")->directory, "/home/ann/Library/Caches");
  EXPECT_EQ(ruleOf("preferences_byhost")->directory, "/home/ann/Library/Preferences/ByHost");
}

TEST(OrphanLocationRuleTest, OnlyPlainTemplatesMakeRules) {
  const char* refused[] = {
      "/Library/Caches/{match}",   "~/{match}",
      "~/Library/*/{match}",       "~/Library/../x/{match}",
      "~/Library/Caches/x{match}", "~/Library/Caches/{match}[0-9]",
  };
  for (const char* pattern : refused)
    EXPECT_FALSE(
        OrphanLocationRule::fromLocation({"x", "X", pattern, {MatchStrategy::bundleId}, {}}, *test::pathsOf("/h")))
        << pattern;
  EXPECT_FALSE(OrphanLocationRule::fromLocation({"x", "X", "~/Library/Logs/{match}", {MatchStrategy::appName}, {}},
                                                *test::pathsOf("/h")));
  EXPECT_TRUE(OrphanLocationRule::fromLocation(
      {"x", "X", "~/Library/Logs/{match}", {MatchStrategy::appName, MatchStrategy::bundleId}, {}},
      *test::pathsOf("/h")));
}

TEST(OrphanLocationRuleTest, NamesYieldIdentifiers) {
  struct Case {
    const char* rule;
    const char* name;
    std::optional<std::string> identifier;
  };
  const Case cases[] = {
      {"preferences", "com.example.Notes.plist", "com.example.Notes"},
      {"preferences", "com.example.Notes.PLIST", "com.example.Notes"},
      {"preferences", ".plist", std::nullopt},
      {"preferences", "Notes.plist", std::nullopt},
      {"preferences_byhost", "com.example.Notes.0123456789AB.plist", "com.example.Notes"},
      {"preferences_byhost", "com.example.Notes.12345678-90ab-CDEF-1234-567890abcdef.plist", "com.example.Notes"},
      {"preferences_byhost", "com.example.Notes.plist", std::nullopt},
      {"preferences_byhost", ".plist", std::nullopt},
      {"preferences_byhost", "a.plist", std::nullopt},
      {"saved_state", "com.example.Notes.savedState", "com.example.Notes"},
      {"caches", "com.example.Notes", "com.example.Notes"},
      {"caches", "CrashReporter", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ruleOf(c.rule)->identifierFromName(c.name), c.identifier) << c.name;
}

TEST(OrphanLocationRuleTest, HostIdentifierParts) {
  EXPECT_TRUE(isHostIdentifierPart("0123456789ab"));
  EXPECT_TRUE(isHostIdentifierPart("12345678-90AB-cdef-1234-567890abcdef"));
  EXPECT_FALSE(isHostIdentifierPart("0123456789a"));
  EXPECT_FALSE(isHostIdentifierPart("0123456789ag"));
  EXPECT_FALSE(isHostIdentifierPart("12345678-90AB-cdef-1234+567890abcdef"));
  EXPECT_FALSE(isHostIdentifierPart("helper"));
}

// Leftovers may lie in the folders where apps keep their data, never at
// them, and never in any other place of the protected-places table.
TEST(OrphanLocationRuleTest, LeftoversAreRefusedEveryPlaceButInsideTheAppDataFolders) {
  OrphanLeftoverPlanner planner(test::pathsOf("/Users/Ann"), {}, leftoverLocations(), Date::now());
  const std::string home = "/Users/Ann";
  for (const char* relative : {".config/obsidian", ".local/share/obsidian", "Library/Containers/com.x.y",
                               "Library/Application Support/X", ".cache/obsidian", ".var/app/com.x.Y"})
    EXPECT_FALSE(planner.isProtected(home + "/" + relative)) << relative;
  for (const char* relative :
       {".config", ".local/share", "Library/Mail/V10", "Documents/x", ".config/dconf", ".mozilla/firefox",
        ".local/share/kwalletd", ".config/google-chrome", ".local/share/Trash/files/x", ".cache", ".ssh/config"})
    EXPECT_TRUE(planner.isProtected(home + "/" + relative)) << relative;
  EXPECT_TRUE(planner.isProtected(home));
  EXPECT_TRUE(planner.isProtected("/var/tmp/ann-cache/obsidian"));
}

}  // namespace
}  // namespace bm
