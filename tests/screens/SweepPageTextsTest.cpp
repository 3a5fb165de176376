/*
 * Pins the exact wording of the Sweep page's tiles, headers and summaries. The helpers at the top
 * build tiles and app records in memory, the tests pass these to the text functions and compare
 * the returned strings, so even a changed space or dash fails. The amounts are chosen so that a
 * wrong order, count or sum would show up in the text. Where a text speaks of age, the test passes
 * in a fixed current time, which keeps the result independent of the real clock. The tests share
 * helpers and constants but no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "apps/OrphanLeftoverRecords.h"
#include "screens/sweep/SweepPageTexts.h"
#include "sweep/SweepTestSupport.h"

namespace bm {
namespace {

using namespace sweepPage;
using Kind = SweepTile::Kind;
using test::measuredTile;
using test::sweepTarget;

// A binary gigabyte, 1024 cubed. The page's formatter is expected to print whole multiples of it
// as "1.0 GB", "2.0 GB" and so on, so a decimal unit here would not give round figures.
constexpr uint64_t GB = 1024ull * 1024 * 1024;

// Sets just the kind and the total, with no targets, apps or plan. That is enough for the tests
// that sum tiles or lay them out.
SweepTile tile(Kind kind, uint64_t bytes) {
  SweepTile value;
  value.kind = kind;
  value.bytes = bytes;
  return value;
}

// Takes the tile by value, so the caller's tile stays as it was. A name belongs in both arguments
// when it holds bytes but is no app: with Chrome at 5 and Thumbnails at 3, listing Thumbnails in
// notApps turns "2 apps" into "1 app" with Thumbnails named beside it.
SweepTile withApps(SweepTile value, std::map<std::string, uint64_t> apps, std::set<std::string> notApps = {}) {
  value.appBytes = std::move(apps);
  value.notApps = std::move(notApps);
  return value;
}

// Groups tied by ID, then groups of gone AppImages tied by a recorded name.
SweepTile leftoverTile(std::vector<std::string> byIdentifier, std::vector<std::string> byName = {}) {
  // Each group weighs exactly kSmallLeftBehindBytes, and the expected counts include groups of
  // that size, so these cases also hold the boundary.
  SweepTile value;
  value.kind = Kind::leftovers;
  for (auto& id : byIdentifier) value.orphans.push_back({id, 1, kSmallLeftBehindBytes});
  // The trailing true marks a group tied by a recorded name. It switches the line's ending from
  // "matched by app ID, never by name" to one that mentions the recorded name.
  for (auto& id : byName) value.orphans.push_back({id, 2, kSmallLeftBehindBytes, true});
  return value;
}

TEST(SweepPageTexts, TileDetailLines) {
  const Target gradle = sweepTarget("gradle", "Gradle");
  const Target npm = sweepTarget("npm", "npm caches");
  const Target yarn = sweepTarget("yarn", "Yarn");
  const Target cargo = sweepTarget("cargo", "Cargo");
  const Target llm = sweepTarget("local_llm_models", "Local LLM models", RiskTier::largeRedownload);
  const Target pip = sweepTarget("python_tools", "Python package caches", RiskTier::largeRedownload);
  // The app in the last argument makes this target count as an app: Chrome and Slack together read
  // as "2 apps", while Gradle and npm, which have no app, are listed by title.
  const Target chrome =
      sweepTarget("chrome", "Chrome", RiskTier::rebuildsInstantly, RiskLevel::safe, {{"chrome", "Chrome", true}});
  const Target slack =
      sweepTarget("slack", "Slack", RiskTier::rebuildsInstantly, RiskLevel::safe, {{"slack", "Slack", true}});

  // The npm target's bytes are split over four names. The line has room for three, taken by size:
  // Cargo 9, npm 5 and Docker 3 are named and Tiny 1 drops out.
  SweepTile devLeftOut = measuredTile(Kind::developer, {{gradle, 10}, {npm, 20}},
                                      {{"npm", {{"Cargo", 9}, {"npm", 5}, {"Docker", 3}, {"Tiny", 1}}}});
  // Skipping moves Gradle out of the named caches and into the "left out" ending, so its 10 bytes
  // no longer compete for a place among the names.
  devLeftOut.applySkipped({"gradle"});
  SweepTile installersWithPlan;
  installersWithPlan.kind = Kind::installers;
  installersWithPlan.installers = test::installerPlan({"A.dmg"});
  // The copy keeps a plan but empties its list. A plan without items must read as the general
  // description, not as "0 installers".
  SweepTile installersNoItems = installersWithPlan;
  installersNoItems.installers->items.clear();
  // Only the kind is set, because the expected sentence for the Trash contains no amount.
  SweepTile trash;
  trash.kind = Kind::trash;

  struct Case {
    const char* name;
    SweepTile tile;
    std::string detail;
  };
  // Names run from largest to smallest and stop at three: with Gradle 5, npm 30, Yarn 20 and Cargo
  // 10, Gradle is dropped. Zero bytes count as absent, so a lone empty target gives the fallback
  // text, and an empty Python target leaves the models wording in place. Leftover IDs are compared
  // without case, so four groups with "com.example.one" in two spellings make three apps. Of four
  // names that are no apps, the two largest are shown and the others become "2 other caches".
  const std::vector<Case> cases = {
      {"developer, nothing", measuredTile(Kind::developer, {{gradle, 0}}), "Build products and tool caches"},
      {"developer, titles", measuredTile(Kind::developer, {{gradle, 5}, {npm, 30}, {yarn, 20}, {cargo, 10}}),
       "npm caches, Yarn, Cargo"},
      // An editor's caches are named as caches, not as build products.
      {"developer, apps and left out", devLeftOut, "Caches of Cargo, npm and Docker \u00B7 Gradle left out"},
      {"developer, an app's caches and caches of no app",
       withApps(measuredTile(Kind::developer, {{npm, 20}, {gradle, 10}}), {{"VS Code", 20}, {"Gradle", 10}},
                {"Gradle"}),
       "npm caches, Gradle"},
      {"appCaches, one app", withApps(measuredTile(Kind::appCaches, {{gradle, 5}}), {{"Chrome", 5}}),
       "1 app \u00B7 each rebuilds what it needs"},
      {"appCaches, apps at zero", withApps(measuredTile(Kind::appCaches, {{gradle, 5}}), {{"Chrome", 0}}),
       "0 apps \u00B7 each rebuilds what it needs"},
      {"appCaches, targets of apps counted", measuredTile(Kind::appCaches, {{chrome, 5}, {slack, 7}, {yarn, 0}}),
       "2 apps \u00B7 each rebuilds what it needs"},
      // Thumbnails, fonts and shader caches are no apps: they are named.
      {"appCaches, targets of no app named", measuredTile(Kind::appCaches, {{gradle, 5}, {npm, 7}, {yarn, 0}}),
       "npm caches and Gradle \u00B7 each rebuilds what it needs"},
      {"appCaches, apps and what is no app",
       withApps(measuredTile(Kind::appCaches, {{chrome, 9}}), {{"Chrome", 5}, {"Thumbnails", 3}, {"Font caches", 2}},
                {"Thumbnails", "Font caches"}),
       "1 app, Thumbnails and Font caches \u00B7 each rebuilds what it needs"},
      {"appCaches, more than three of no app",
       withApps(measuredTile(Kind::appCaches, {{chrome, 9}}),
                {{"Chrome", 5}, {"Slack", 5}, {"Thumbnails", 4}, {"Font caches", 3}, {"Icon caches", 2}, {"Mesa", 1}},
                {"Thumbnails", "Font caches", "Icon caches", "Mesa"}),
       "2 apps, Thumbnails, Font caches and 2 other caches \u00B7 each rebuilds what it needs"},
      {"installers, plan", installersWithPlan, "1 installer whose app is already installed"},
      {"installers, no items", installersNoItems,
       "Packages, Flatpak refs, AppImages and snaps of apps already installed"},
      {"redownloads, models",
       measuredTile(Kind::redownloads, {{llm, 50}, {pip, 0}}, {{"local_llm_models", {{"Ollama", 50}}}}),
       "Ollama models \u00B7 downloaded again on use"},
      {"redownloads, mixed", measuredTile(Kind::redownloads, {{llm, 50}, {pip, 60}}),
       "Big, but slow to get back \u2014 Python package caches, Local LLM models"},
      {"redownloads, nothing", measuredTile(Kind::redownloads, {{pip, 0}}),
       "Big, but slow to get back \u2014 review first"},
      {"leftovers", leftoverTile({"com.example.one", "com.example.two", "COM.Example.one", "org.other"}),
       "3 removed apps \u00B7 matched by app ID, never by name"},
      {"leftovers, one", leftoverTile({"Vendor"}), "1 removed app \u00B7 matched by app ID, never by name"},
      {"leftovers, an AppImage among them", leftoverTile({"org.gone.Editor"}, {"appimage.viewerpro"}),
       "2 removed apps \u00B7 matched by app ID or a recorded name, never a guess"},
      {"leftovers, AppImages only", leftoverTile({}, {"appimage.viewerpro"}),
       "1 removed app \u00B7 matched by a recorded name, never a guess"},
      {"trash", trash,
       "Only emptying it frees space, and that can\u2019t be undone \u2014 so it\u2019s its own button."},
  };
  // A failed expectation does not end the loop, so one run reports each wrong row, identified by
  // its name.
  for (const Case& c : cases) EXPECT_EQ(tileDetailText(c.tile), c.detail) << c.name;

  // With all targets skipped, the line still starts with its usual text at "0 apps". The left-out
  // titles come with the smallest first here (1, 2, 3), so that list does not go by falling size
  // as the named caches do.
  SweepTile three = measuredTile(Kind::appCaches, {{gradle, 1}, {npm, 2}, {yarn, 3}});
  three.applySkipped({"gradle", "npm", "yarn"});
  EXPECT_EQ(tileDetailText(three),
            "0 apps \u00B7 each rebuilds what it needs \u00B7 Gradle, npm caches and Yarn left out");
}

TEST(SweepPageTexts, IdleHeader) {
  const Date now = Date::fromSeconds(1'765'000'000);
  EXPECT_EQ(idleHeader(std::nullopt, now).title, "Nothing swept yet");
  // A record that has a date but no tiles must read the same as no record at all.
  SweepRecord empty;
  empty.date = now;
  EXPECT_EQ(idleHeader(empty, now).title, "Nothing swept yet");
  SweepRecord last;
  // Slightly over two hours, with a fraction of a second, must still read as "2 h ago".
  last.date = Date::fromSeconds(now.secondsSince1970 - 7200.7);
  // The last value of each tile decides whether its bytes count in the title: 2 GB with true and 1
  // GB with false give "2.0 GB", not 3.
  last.tiles = {{"developer", "Developer junk", 2 * GB, true}, {"leftovers", "Leftovers", GB, false}};
  EXPECT_EQ(idleHeader(last, now).title, "Last Sweep: 2.0 GB could come back");
  EXPECT_EQ(idleHeader(last, now).detail,
            "That was 2 h ago. Sweep again to see what\u2019s there now \u2014 nothing moves until you choose.");
  // A record holding just an uncounted tile is still a past Sweep, so the title says "0 B" and
  // does not fall back to "Nothing swept yet".
  last.tiles = {{"leftovers", "Leftovers", GB, false}};
  EXPECT_EQ(idleHeader(last, now).title, "Last Sweep: 0 B could come back");
}

TEST(SweepPageTexts, NeverTickedForms) {
  const std::optional<std::string> none;
  // The first amount is what an assistant suggests, the second what is left for the user to look
  // at. With both at zero the result is empty; otherwise it starts with a space, because it is
  // appended directly to a finished sentence.
  EXPECT_EQ(neverTickedText(0, 0, std::nullopt, none), "");
  EXPECT_EQ(neverTickedText(0, 3 * GB, std::nullopt, none),
            " 3.0 GB more is yours to look at \u2014 never ticked for you.");
  EXPECT_EQ(neverTickedText(2 * GB, 0, IntelligenceProvider::codex, std::string("Projects")),
            " Codex suggests 2.0 GB more in Projects \u2014 never ticked for you.");
  // Without a provider the text says "Your assistant", and without a folder name it leaves out the
  // "in ..." part. Both amounts share one closing remark.
  EXPECT_EQ(neverTickedText(2 * GB, 3 * GB, std::nullopt, none),
            " Your assistant suggests 2.0 GB more, and 3.0 GB is yours to look at \u2014 never ticked for you.");
}

TEST(SweepPageTexts, SuggestedFolderNameOnlyForOneFolder) {
  EXPECT_EQ(suggestedFolderName({}), std::nullopt);
  // The same folder given twice counts as one, and the trailing slash must not produce an empty
  // name. Two different folders give no name, since one name could not describe both.
  EXPECT_EQ(suggestedFolderName({"/home/ada/Projects/", "/home/ada/Projects/"}), "Projects");
  EXPECT_EQ(suggestedFolderName({"/home/ada/Projects", "/home/ada/Videos"}), std::nullopt);
}

TEST(SweepPageTexts, SweepSummary) {
  const std::vector<SweepTile> tiles = {tile(Kind::developer, GB), tile(Kind::redownloads, 2 * GB),
                                        tile(Kind::leftovers, GB), tile(Kind::trash, 5 * GB)};
  // The tiles hold 9 GB together and another GB is passed in, yet 4 GB is expected. The Trash
  // tile's 5 GB alone exceeds that, so it cannot be part of the sum.
  EXPECT_EQ(yoursToLookAtBytes(tiles, GB), 4 * GB);
  EXPECT_EQ(sweepSummary(0, 0, "").title, "0 B can come back");
  EXPECT_EQ(sweepSummary(0, 0, "").detail, "Ticked groups rebuild or download again on their own.");
  // Arguments are the bytes reclaimed, then the bytes ready. Both are 1 GB here, so the wording
  // shows which one wins: anything ready comes before what already went to the Trash.
  EXPECT_EQ(sweepSummary(GB, GB, "").title, "1.0 GB can come back");
  EXPECT_EQ(sweepSummary(3 * GB, 0, " x").title, "3.0 GB went to the Trash");
  EXPECT_EQ(sweepSummary(3 * GB, 0, " x").detail, "Put it back from Activity at any time. x");
}

// After everything was reclaimed, what Put Back brought home of the last
// reclaim decides the title: all of it, part of it, or none.
TEST(SweepPageTexts, SweepSummaryAfterPutBack) {
  // `count` items of a GB each, the first `back` of them put back.
  const auto entry = [](size_t count, size_t back) {
    JournalEntry made;
    // The new items are default-constructed, so the loop has to fill in just the two fields these
    // cases depend on.
    made.items.resize(count);
    for (size_t i = 0; i < count; ++i) {
      made.items[i].bytes = GB;
      made.items[i].restored = i < back;
    }
    return made;
  };
  struct Case {
    const char* name;
    std::optional<JournalEntry> last;
    // Kept apart from the entry's own total so that the two can disagree: 5 GB reclaimed against a
    // 3 GB entry stands for more than one reclaim, and the title then stays at the full "5.0 GB
    // went to the Trash" although the entry came back whole.
    uint64_t reclaimed;
    uint64_t ready;
    const char* title;
    const char* detail;
  };
  for (const Case& c : {
           Case{"nothing came back", entry(3, 0), 3 * GB, 0, "3.0 GB went to the Trash",
                "Put it back from Activity at any time. x"},
           Case{"all came back", entry(3, 3), 3 * GB, 0, "3.0 GB moved \u00b7 all came back",
                "All put back: nothing of it is in the Trash now. x"},
           Case{"one came back", entry(3, 1), 3 * GB, 0, "2.0 GB is still in the Trash",
                "3.0 GB went to the Trash; 1.0 GB came back. Put the rest back from Activity at any time. x"},
           Case{"an earlier reclaim still counts", entry(3, 3), 5 * GB, 0, "5.0 GB went to the Trash",
                "Put it back from Activity at any time. x"},
           Case{"ready tiles again", entry(3, 3), 3 * GB, GB, "1.0 GB can come back",
                "Ticked groups rebuild or download again on their own. x"},
           Case{"no journal entry", std::nullopt, 3 * GB, 0, "3.0 GB went to the Trash",
                "Put it back from Activity at any time. x"},
       }) {
    // The put-back result is computed from the entry and the reclaimed total, then passed as the
    // last argument. For three items with one restored, 3 GB less 1 GB gives "2.0 GB is still in
    // the Trash". In the row with 1 GB ready again, the ready wording wins over it.
    const TitleAndDetail summary =
        sweepSummary(c.reclaimed, c.ready, " x", SweepTotals::lastReclaimPutBack(c.last, c.reclaimed));
    EXPECT_EQ(summary.title, c.title) << c.name;
    EXPECT_EQ(summary.detail, c.detail) << c.name;
  }
}

// The reviews' findings leave out what the Sweep counts itself: an installer
// its tile holds, and what its last reclaim moved, whether it is still in
// the Trash or came back (the headline counts it either way), so the same
// disk gives the same "yours to look at" before the reclaim and after all
// of it came back.
TEST(SweepPageTexts, TheSweepsOwnPathsHoldWhatItsLastReclaimMovedPutBackOrNot) {
  SweepTile installers;
  installers.kind = SweepTile::Kind::installers;
  // The plan must exist before its items can be reached through the arrow; using an empty optional
  // that way is undefined behaviour.
  installers.installers.emplace();
  installers.installers->items.push_back({"/home/u/Downloads/a.deb", "a.deb", 1, "A", std::nullopt});
  // Has no installer plan, so it must add no path and cause no failure.
  SweepTile caches;
  caches.kind = SweepTile::Kind::appCaches;
  JournalEntry last;
  last.items.resize(2);
  last.items[0].originalPath = "/home/u/Downloads/b.AppImage";
  last.items[1].originalPath = "/home/u/.cache/c";
  last.items[1].restored = true;
  EXPECT_EQ(sweepOwnPaths({installers, caches}, std::nullopt), std::set<std::string>{"/home/u/Downloads/a.deb"});
  // Both paths are expected although just the second item was restored. The parentheses around the
  // set keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(sweepOwnPaths({caches}, last), (std::set<std::string>{"/home/u/Downloads/b.AppImage", "/home/u/.cache/c"}));
  EXPECT_TRUE(sweepOwnPaths({}, std::nullopt).empty());
}

TEST(SweepPageTexts, CatalogSummary) {
  const Date now = Date::fromSeconds(1'765'000'000);
  Target one;
  one.estimatedBytes = GB;
  EXPECT_EQ(catalogSummary(AppStep::scanned, {}, std::nullopt, now).title, "All caches \u00b7 0 B in 0 groups");
  // A measurement time equal to the current time reads as "just now", and a single target takes
  // the singular "group".
  EXPECT_EQ(catalogSummary(AppStep::scanned, {one}, now, now).title, "All caches \u00b7 1.0 GB in 1 group");
  EXPECT_EQ(catalogSummary(AppStep::scanned, {one}, now, now).detail,
            "Measured just now. Tick what to clean now; switch off \u201cIn Sweep\u201d to leave a group out of "
            "every Sweep.");
  // Groups too small to list are counted, so the page never reads as every
  // group the Sweep shows.
  EXPECT_EQ(catalogSummary(AppStep::scanned, {one}, now, now, 1).detail,
            "Measured just now. Tick what to clean now; switch off \u201cIn Sweep\u201d to leave a group out of "
            "every Sweep. Not\u00a0listed:\u00a01 smaller group, each under 10\u00a0MB.");
  // The no-break spaces keep "Not listed:" and its number on one line. The escape takes exactly
  // four hex digits, so the 3 that follows is printed as the count.
  EXPECT_EQ(catalogSummary(AppStep::scanned, {one}, now, now, 3).detail,
            "Measured just now. Tick what to clean now; switch off \u201cIn Sweep\u201d to leave a group out of "
            "every Sweep. Not\u00a0listed:\u00a03 smaller groups, each under 10\u00a0MB.");
  // Without a measurement time the detail stays the page's own description.
  EXPECT_EQ(catalogSummary(AppStep::scanned, {one}, std::nullopt, now, 3).detail,
            "Every cache the catalog knows. Each Sweep measures them; nothing moves until you tick it.");
  // In these steps the totals stay hidden even though a target and a measurement time are passed
  // in; the step alone decides.
  for (AppStep step : {AppStep::idle, AppStep::scanning, AppStep::confirmDeep, AppStep::cleaning, AppStep::done}) {
    EXPECT_EQ(catalogSummary(step, {one}, now, now).title, "All caches");
    EXPECT_EQ(catalogSummary(step, {one}, now, now).detail,
              "Every cache the catalog knows. Each Sweep measures them; nothing moves until you tick it.");
  }
}

TEST(SweepPageTexts, CellsAreTilesThenKindsStillRead) {
  const auto cells = gridCells({tile(Kind::developer, 1), tile(Kind::trash, 1)}, {Kind::installers});
  // An assertion, not an expectation, because the lines below index the cells and must not run
  // when there are fewer than three.
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_TRUE(cells[0].tile && cells[1].tile);
  EXPECT_EQ(cells[2].kind, Kind::installers);
  // A kind still being read gets a cell without a tile, so code that uses a cell has to check for
  // the tile first.
  EXPECT_FALSE(cells[2].tile);
}

DepartedApp departed(std::string identifier, std::string name, Date at) {
  DepartedApp app;
  app.appId = std::move(identifier);
  app.name = std::move(name);
  app.departedAt = at;
  return app;
}

TEST(SweepPageTexts, LeftoversLineNamesTheDepartedApp) {
  const Date now = Date::fromSeconds(1'765'000'000);
  SweepTile leftovers = tile(Kind::leftovers, GB);
  constexpr uint64_t big = kSmallLeftBehindBytes;
  // Two IDs end in "Tool", so a match on the last part alone would be ambiguous. The departed
  // app's ID differs from the first one in case only and must still match it. Naming that app
  // takes it out of the count: three groups become "Foo" and "2 more".
  leftovers.orphans = {{"com.foo.Tool", 1, big}, {"org.bar.Tool", 1, big}, {"net.baz.x", 1, big}};
  const DepartedApp foo = departed("COM.FOO.Tool", "Foo", now);
  EXPECT_EQ(tileDetailLine(leftovers, foo, now),
            "Foo, removed today \u00b7 and 2 more \u00b7 matched by app ID, never by name");
  EXPECT_EQ(tileDetailLine(leftovers, std::nullopt, now), "3 removed apps \u00b7 matched by app ID, never by name");
  // A departed app that matches none of the groups must not be named; the line falls back to the
  // plain tile text.
  EXPECT_EQ(tileDetailLine(leftovers, departed("com.other", "Other", now), now), tileDetailText(leftovers));
  // A gone AppImage's folders carry its recorded name, not an ID.
  leftovers.orphans.push_back({"appimage.viewerpro", 2, big, true});
  EXPECT_EQ(tileDetailLine(leftovers, foo, now),
            "Foo, removed today \u00b7 and 3 more \u00b7 matched by app ID or a recorded name, never a guess");
  // With a single group nothing remains after the named app, so the "and ... more" part must
  // vanish. One byte is enough for the app to be named.
  leftovers.orphans = {{"com.foo.Tool", 1, 1}};
  // Nine days in the past. Only parts of the line are checked, which leaves the exact wording of
  // older dates open here.
  const std::string line = tileDetailLine(
      leftovers, departed("com.foo.tool", "Foo", Date::fromSeconds(now.secondsSince1970 - 86400 * 9)), now);
  EXPECT_EQ(line.find(" \u00b7 and "), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // beginning of the line.
  EXPECT_EQ(line.rfind("Foo, removed ", 0), 0u);
  EXPECT_EQ(line.find("today"), std::string::npos);
}

}  // namespace
}  // namespace bm
