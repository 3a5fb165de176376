/*
 * Tests how the table of leftover locations becomes rules for finding folders by identifier. A
 * location's path template turns into a folder to list and a form of name to expect there, and the
 * rule then draws an identifier from each name or rejects it. The final test checks the planner's
 * protected places, which limit where a match may lie.
 */
#include <gtest/gtest.h>

#include "apps/LeftoverTables.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "apps/OrphanLocationRule.h"
#include "platform/Home.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

using Kind = OrphanLocationRule::NameForm::Kind;

// Empty both for an unknown id and for a location that cannot become a rule, so the tests that
// dereference the result must name one of the seven rules.
std::optional<OrphanLocationRule> ruleOf(const std::string& id) {
  for (const LeftoverLocation& location : linuxLeftoverLocations())
    if (location.id == id) return OrphanLocationRule::fromLocation(location, *test::pathsOf("/home/ann"));
  return std::nullopt;
}

TEST(OrphanLocationRuleTest, TheTableGivesSevenRulesInOrder) {
  OrphanLeftoverPlanner planner(test::pathsOf("/home/ann"), linuxLeftoverLocations(), Date::now());
  std::vector<std::string> ids;
  for (const OrphanLocationRule& rule : planner.rules()) ids.push_back(rule.location.id);
  // A snap's folder is found by its snap's name, never by an identifier.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"flatpak_data", "config", "data", "cache", "state", "autostart", "menu_entry"}));
  // Desktop entries are files named after the identifier plus an ending; the folders in the cache
  // bear the bare identifier.
  EXPECT_EQ(ruleOf("autostart")->form, (OrphanLocationRule::NameForm{Kind::suffix, ".desktop"}));
  EXPECT_EQ(ruleOf("cache")->form.kind, Kind::bare);
  EXPECT_EQ(ruleOf("cache")->directory, "/home/ann/.cache");
  EXPECT_EQ(ruleOf("menu_entry")->directory, "/home/ann/.local/share/applications");
}

TEST(OrphanLocationRuleTest, OnlyPlainTemplatesMakeRules) {
  // In turn: not under the home, directly in the home, a wildcard folder, a step to the parent,
  // text before the match, and a pattern after it.
  const char* refused[] = {
      "/.cache/{match}",        "~/{match}",         "~/.config/*/{match}",
      "~/.config/../x/{match}", "~/.cache/x{match}", "~/.cache/{match}[0-9]",
  };
  for (const char* pattern : refused)
    EXPECT_FALSE(
        OrphanLocationRule::fromLocation({"x", "X", pattern, {MatchStrategy::appId}, {}}, *test::pathsOf("/h")))
        << pattern;
  // A location matched by app name alone gives no rule, because its names hold no identifier;
  // having appId among the strategies is enough.
  EXPECT_FALSE(OrphanLocationRule::fromLocation({"x", "X", "~/.local/state/{match}", {MatchStrategy::appName}, {}},
                                                *test::pathsOf("/h")));
  EXPECT_TRUE(OrphanLocationRule::fromLocation(
      {"x", "X", "~/.local/state/{match}", {MatchStrategy::appName, MatchStrategy::appId}, {}}, *test::pathsOf("/h")));
}

TEST(OrphanLocationRuleTest, NamesYieldIdentifiers) {
  struct Case {
    const char* rule;
    const char* name;
    std::optional<std::string> identifier;
  };
  // The ending is removed whatever its case, and what remains must look like an identifier: an
  // empty rest or a single word such as Notes or fontconfig yields nothing.
  const Case cases[] = {
      {"autostart", "com.example.Notes.desktop", "com.example.Notes"},
      {"autostart", "com.example.Notes.DESKTOP", "com.example.Notes"},
      {"autostart", ".desktop", std::nullopt},
      {"autostart", "Notes.desktop", std::nullopt},
      {"menu_entry", "com.example.Notes.desktop", "com.example.Notes"},
      {"flatpak_data", "com.example.Notes", "com.example.Notes"},
      {"cache", "com.example.Notes", "com.example.Notes"},
      {"cache", "fontconfig", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ruleOf(c.rule)->identifierFromName(c.name), c.identifier) << c.name;
}

// Leftovers may lie in the folders where apps keep their data, never at
// them, and never in any other place of the protected-places table.
TEST(OrphanLocationRuleTest, LeftoversAreRefusedEveryPlaceButInsideTheAppDataFolders) {
  OrphanLeftoverPlanner planner(test::pathsOf("/home/ann"), linuxLeftoverLocations(), Date::now());
  const std::string home = "/home/ann";
  for (const char* relative : {".config/obsidian", ".local/share/obsidian", ".cache/obsidian", ".var/app/com.x.Y"})
    EXPECT_FALSE(planner.isProtected(home + "/" + relative)) << relative;
  // Some folders inside .config and .local/share are protected by name, so lying in an app data
  // folder is not sufficient.
  for (const char* relative :
       {".config", ".local/share", "Documents/x", ".config/dconf", ".mozilla/firefox", ".local/share/kwalletd",
        ".config/google-chrome", ".local/share/Trash/files/x", ".cache", ".ssh/config"})
    EXPECT_TRUE(planner.isProtected(home + "/" + relative)) << relative;
  EXPECT_TRUE(planner.isProtected(home));
  // A place outside the home is refused even though its last part is a name accepted above.
  EXPECT_TRUE(planner.isProtected("/var/tmp/ann-cache/obsidian"));
}

}  // namespace
}  // namespace bm
