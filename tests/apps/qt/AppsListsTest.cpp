/*
 * These tests cover the functions that turn installed apps, left-behind apps and move outcomes
 * into what the apps page shows: sorted lists, filtered rows, detail items with their ticks, and
 * worded results. Most inputs are built in memory by the small helpers here, and the current time
 * is a fixed constant. The cases follow the page's flow, from sizes and grouping through choosing
 * items to reporting what moved and what was put back. Much of the expected text is compared word
 * for word, so a change of wording has to be made here too.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include "apps/qt/AppsLists.h"
#include "apps/qt/AppsModelTestSupport.h"

namespace bm {
namespace {

using namespace appsLists;

constexpr double kDay = 86400;
// Fixed so that cases built on ages, such as 200 or 400 days ago, give the same answer whenever
// the tests run.
const Date kNow = Date::fromSeconds(1'750'000'000);

// The AppImage path serves as both id and appPath, so two apps made with the same id count as the
// same installed file. Leaving out the last argument makes an app whose data was never measured,
// which is not the same as one with zero bytes.
InstalledApp app(std::string id, std::string name, uint64_t size, std::optional<uint64_t> data = std::nullopt) {
  InstalledApp made;
  made.id = made.appPath = "/home/u/Applications/" + id + ".AppImage";
  made.appId = "com.example." + id;
  made.name = std::move(name);
  made.appSize = size;
  if (data) made.data = AppData{*data, 1, std::nullopt, false};
  return made;
}

LeftBehindApp gone(const std::string& id, const std::vector<uint64_t>& sizes) {
  return test::leftBehindApp(id, sizes);
}

std::vector<std::string> namesOf(const std::vector<InstalledApp>& apps) {
  std::vector<std::string> names;
  for (const InstalledApp& each : apps) names.push_back(each.name);
  return names;
}

// The prefix records the kind of row: "i:" for installed, "k:" for a kept left-behind app and "l:"
// for any other left-behind one. Comparing these strings checks order, kind and id at once.
std::vector<std::string> idsOf(const std::vector<AppsRow>& rows) {
  std::vector<std::string> ids;
  for (const AppsRow& row : rows) ids.push_back((row.isInstalled() ? "i:" : row.kept ? "k:" : "l:") + row.id().id);
  return ids;
}

TEST(AppsListsTest, InstalledAppsGoLargestFirstThenByNameWithCaseCounting) {
  std::vector<InstalledApp> apps = {app("a", "apple", 100), app("b", "Zebra", 100), app("c", "Mid", 50, 60),
                                    app("d", "Never measured", 105)};
  sortInstalledApps(apps);
  // 110 (measured), 105 (bundle alone), then the two of 100 by code point:
  // an upper-case Z before a lower-case a.
  EXPECT_EQ(namesOf(apps), (std::vector<std::string>{"Mid", "Never measured", "Zebra", "apple"}));
}

TEST(AppsListsTest, TotalsSaturateInsteadOfWrapping) {
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  // Plain unsigned addition would wrap: max - 5 plus 100 comes out as 94, so an enormous app would
  // be shown as a tiny one.
  EXPECT_EQ(appTotalBytes(app("a", "A", max - 5, 100)), max);
  EXPECT_EQ(leftBehindBytes(gone("x", {max, max})), max);
  std::vector<InstalledApp> apps = {app("a", "A", max - 5, 100), app("b", "B", 10)};
  sortInstalledApps(apps);
  EXPECT_EQ(apps.front().name, "A");
}

TEST(AppsListsTest, CopiesOfOneAppShareTheirDataWithTheLargest) {
  std::vector<InstalledApp> apps = {app("one", "Tool", 10, 500), app("two", "Tool", 30, 700),
                                    app("three", "Tool", 30, 900), app("alone", "Alone", 5, 1)};
  for (InstalledApp& each : apps) each.appId = "org.Sample.Tool";
  // The same identifier in other letter case still belongs to the group, so identifiers are
  // compared without regard to case.
  apps[1].appId = "ORG.SAMPLE.TOOL";
  apps[3].appId = "org.sample.alone";
  // The marked copies come back as a new list and the input stays as it was, which the comparisons
  // with apps below rely on.
  const std::vector<InstalledApp> marked = markCopies(apps);
  // Equal bundle sizes: the smaller id ("/home/u/Applications/three.AppImage") is primary.
  EXPECT_FALSE(marked[2].isSecondaryCopy);
  EXPECT_EQ(marked[2].data->bytes, 900u);
  for (size_t i : {0u, 1u}) {
    EXPECT_TRUE(marked[i].isSecondaryCopy) << i;
    // A secondary copy gets empty data rather than none, so it counts as measured with zero bytes.
    // The shared data is then counted once, as the primary's 900, and not as 500 + 700 + 900.
    EXPECT_EQ(marked[i].data, AppData{}) << i;
  }
  // The count leaves out the app itself, so each member of a group of three has 2, the primary
  // included.
  for (size_t i : {0u, 1u, 2u}) EXPECT_EQ(marked[i].otherCopies, 2) << i;
  EXPECT_EQ(marked[3], apps[3]);
  // Keys are in lower case whatever the apps carry, so a lookup has to use lower case too. The
  // indices follow the input order, not the size.
  EXPECT_EQ(appIndicesByBundleIdentifier(apps).at("org.sample.tool"), (std::vector<size_t>{0, 1, 2}));
}

TEST(AppsListsTest, ARescanKeepsMeasurementsOfUnchangedBundlesOnly) {
  std::vector<InstalledApp> previous = {app("a", "A", 1, 10), app("b", "B", 1, 20), app("c", "C", 1, 30),
                                        app("a", "Repeated", 1, 99)};
  previous[0].fileIdentity = "1:10";
  previous[1].fileIdentity = "1:20";
  std::vector<InstalledApp> fresh = {app("a", "A", 1), app("b", "B", 1), app("c", "C", 1), app("d", "D", 1)};
  fresh[0].fileIdentity = "1:10";  // unchanged
  fresh[1].fileIdentity = "1:21";  // replaced by an update
  // A measurement carries over when both the id and the file identity match. Each fresh app starts
  // without data, so a value seen below can only have come from the previous list.
  const std::vector<InstalledApp> kept = keepMeasurements(fresh, previous);
  EXPECT_EQ(kept[0].data->bytes, 10u);  // the first of a repeated id counts
  // The path is the same, but "1:20" became "1:21", so the old figure is dropped and the app
  // counts as not measured.
  EXPECT_FALSE(kept[1].data);
  EXPECT_EQ(kept[2].data->bytes, 30u);  // no identity either time
  EXPECT_FALSE(kept[3].data);
}

TEST(AppsListsTest, UnusedMeansOpenedOrAddedBeforeHalfAYearAgo) {
  // The limit itself does not count as unused: an app last opened exactly then is still in use,
  // and one opened a second earlier is not.
  const Date cutoff = kNow.addingSeconds(-kUnusedSeconds);
  struct Case {
    std::optional<Date> lastUsed;
    bool indexed;
    std::optional<Date> added;
    bool unused;
  };
  // A known last use decides alone, whether or not the app is indexed, and outweighs even an added
  // date 900 days back. The added date steps in only for an indexed app with no recorded use.
  // Without the index a missing last use proves nothing, so that app is not called unused, and
  // neither is one with no dates at all.
  const Case cases[] = {
      {cutoff, true, std::nullopt, false},
      {cutoff.addingSeconds(-1), true, std::nullopt, true},
      {cutoff.addingSeconds(-1), false, std::nullopt, true},
      {std::nullopt, true, kNow.addingSeconds(-200 * kDay), true},
      {std::nullopt, false, kNow.addingSeconds(-200 * kDay), false},
      {std::nullopt, true, std::nullopt, false},
      {kNow, true, kNow.addingSeconds(-900 * kDay), false},
  };
  for (const Case& c : cases) {
    InstalledApp each = app("a", "A", 1);
    each.lastUsedDate = c.lastUsed;
    each.spotlightIndexed = c.indexed;
    each.addedDate = c.added;
    EXPECT_EQ(isUnused(each, kNow), c.unused) << (c.lastUsed ? c.lastUsed->secondsSince1970 : -1);
  }
  // The threshold is inclusive and looks at the data alone: a bundle four times that size does not
  // count, whether its data falls one byte short or was never measured.
  EXPECT_TRUE(hasBigData(app("a", "A", 1, kBigDataBytes)));
  EXPECT_FALSE(hasBigData(app("a", "A", kBigDataBytes * 4, kBigDataBytes - 1)));
  EXPECT_FALSE(hasBigData(app("a", "A", kBigDataBytes * 4)));
}

TEST(AppsListsTest, EveryLeftBehindAppIsInExactlyOneList) {
  // The line lies at 1'048'576 bytes for an app's total. "two" has no single item that large but
  // adds up to 1'200'000, so it is listed, while "empty" with its zero bytes goes with the small
  // ones.
  const std::vector<LeftBehindApp> apps = {
      gone("big", {1'048'576}), gone("small", {1'048'575}),    gone("empty", {}),
      gone("kept-small", {10}), gone("kept-big", {5'000'000}), gone("two", {600'000, 600'000})};
  // Being kept is decided before size, so "kept-big" stays out of the main list. An id that
  // matches no app is ignored.
  const LeftBehindLists lists = splitLeftBehind(apps, {"kept-small", "kept-big", "not-listed"});
  auto ids = [](const std::vector<LeftBehindApp>& list) {
    std::vector<std::string> out;
    for (const LeftBehindApp& each : list) out.push_back(each.id);
    return out;
  };
  EXPECT_EQ(ids(lists.forList), (std::vector<std::string>{"big", "two"}));
  EXPECT_EQ(ids(lists.small), (std::vector<std::string>{"small", "empty"}));
  EXPECT_EQ(ids(lists.kept), (std::vector<std::string>{"kept-small", "kept-big"}));
  // Only the small list is summed: "small" gives 1'048'575 and "empty" nothing, while the 10 bytes
  // of "kept-small" are left out.
  EXPECT_EQ(lists.smallBytes, 1'048'575u);
}

TEST(AppsListsTest, RowsOfEachFilter) {
  std::vector<InstalledApp> apps = {app("used", "Used", 300), app("old", "Old", 200, kBigDataBytes),
                                    app("huge", "Huge", 100, kBigDataBytes * 2)};
  apps[0].lastUsedDate = kNow;
  apps[1].lastUsedDate = kNow.addingSeconds(-400 * kDay);
  // The rows are expected in this order, so the list is sorted before it is handed on: data
  // included, "Huge" comes first, then "Old", then "Used".
  sortInstalledApps(apps);
  const LeftBehindLists lists =
      splitLeftBehind({gone("big", {2'000'000}), gone("small", {5}), gone("kept", {5})}, {"kept"});
  struct Case {
    AppsFilter filter;
    bool showSmall;
    std::vector<std::string> rows;
  };
  // Small and kept left-behind apps appear under the leftBehind filter alone: the first case asks
  // for small ones under "all" and still gets just "l:big". There "small" depends on the flag,
  // while "kept" shows either way and comes last. "Huge" is missing from the unused rows because
  // it has neither a last use nor an added date.
  const Case cases[] = {
      {AppsFilter::all,
       true,
       {"l:big", "i:/home/u/Applications/huge.AppImage", "i:/home/u/Applications/old.AppImage",
        "i:/home/u/Applications/used.AppImage"}},
      {AppsFilter::unused, false, {"i:/home/u/Applications/old.AppImage"}},
      {AppsFilter::leftBehind, false, {"l:big", "k:kept"}},
      {AppsFilter::leftBehind, true, {"l:big", "l:small", "k:kept"}},
      {AppsFilter::bigData, false, {"i:/home/u/Applications/huge.AppImage", "i:/home/u/Applications/old.AppImage"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(idsOf(rows(c.filter, apps, lists, c.showSmall, kNow)), c.rows) << static_cast<int>(c.filter);
}

TEST(AppsListsTest, SelectionsAndRowsOfTheTwoKindsAreDistinct) {
  EXPECT_NE(AppsSelection::installed("x"), AppsSelection::leftBehind("x"));
  // Equal ids of different kinds are unequal selections, and the hash is expected to take the kind
  // in as well, so the two do not collide as a matter of course.
  EXPECT_NE(std::hash<AppsSelection>{}(AppsSelection::installed("x")),
            std::hash<AppsSelection>{}(AppsSelection::leftBehind("x")));
  const AppsRow row = AppsRow::of(gone("x", {1}), false);
  const AppsRow kept = AppsRow::of(gone("x", {1}), true);
  // Keeping an app does not change its row's id, so the row can be followed when it moves between
  // lists. Full equality does include the flag, so the change itself is still noticed.
  EXPECT_EQ(row.id(), kept.id());
  EXPECT_NE(row, kept);
  AppsDetailItem item{"/p", AppsDetailItem::Kind::leftover, "/p", "Cache", {}, {}, 1, true, true};
  AppsDetailItem other = item;
  // The default tick is part of equality, so an item that differs in nothing else still counts as
  // changed.
  other.defaultOn = false;
  EXPECT_NE(item, other);
}

// Every entry gets the cache category whatever its location, so differences between the detail
// items in the next test come from location, path and size.
Leftover leftover(std::string location, std::string path, uint64_t bytes) {
  return {location, "", std::move(path), bytes, LeftoverCategory::cache, true};
}

TEST(AppsListsTest, TheDetailOfAnInstalledApp) {
  InstalledApp bar = app("bar", "Bar", 5000);
  bar.appId = "com.foo.bar";
  LeftoverScanResult scan;
  // The four entries cover the ways to match: by app ID, by a folder named like the app, by such a
  // name with a suffix, and by a catalog entry. Two have 10 bytes each so that the order of equal
  // sizes is tested too.
  scan.leftovers = {leftover("cache", "/home/u/.cache/com.foo.bar", 10),
                    leftover("state", "/home/u/.local/state/Bar-1", 10), leftover("extra", "/home/u/.extra", 900),
                    leftover("data", "/home/u/.local/share/Bar", 50)};
  // The third argument says whether the bundle itself may be moved, and the home path in the last
  // one is what gets shortened to "~".
  const std::vector<AppsDetailItem> items = installedDetailItems(bar, scan, true, {"/home/u", ""});
  // The bundle comes first whatever its size, followed by the four leftovers.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], (AppsDetailItem{bar.appPath, AppsDetailItem::Kind::bundle, "~/Applications/bar.AppImage",
                                      "The app itself", std::nullopt, std::nullopt, 5000, true, true}));
  // Largest first; equal sizes by path.
  EXPECT_EQ(items[1].displayPath, "~/.extra");
  EXPECT_EQ(items[1].match, "catalog entry \u00b7 read-only");
  EXPECT_FALSE(items[1].selectable);
  EXPECT_FALSE(items[1].defaultOn);
  EXPECT_EQ(items[2].match, "folder named \u201cBar\u201d");
  // A match on a folder's name alone starts unticked, as other software may use the same name. A
  // match on the app ID starts ticked, as items[3] shows.
  EXPECT_FALSE(items[2].defaultOn);
  EXPECT_EQ(items[3].id, "/home/u/.cache/com.foo.bar");
  EXPECT_EQ(items[3].match, "app ID match");
  EXPECT_TRUE(items[3].defaultOn);
  EXPECT_EQ(items[4].match, "folder named \u201cBar-1\u201d");
  EXPECT_FALSE(items[4].defaultOn);
  EXPECT_FALSE(isTicked(items[1], {items[1].id}));  // never ticked, whatever toggled holds
  // The set holds the items whose tick was changed, not those that are ticked. Being in it turns
  // items[4] on, because it starts off, and turns items[3] off, because it starts on.
  EXPECT_TRUE(isTicked(items[4], {items[4].id}));
  EXPECT_FALSE(isTicked(items[3], {items[3].id}));

  // A second copy: everything starts unticked with a caution.
  bar.otherCopies = 1;
  const std::vector<AppsDetailItem> shared = installedDetailItems(bar, scan, true, {"/home/u", ""});
  EXPECT_EQ(shared[3].caution, "the other copy of Bar uses it too");
  // This is the app ID match that was ticked before: the second copy alone switches it off. The
  // entry that cannot be selected gets no caution, as there is no choice to warn about.
  EXPECT_FALSE(shared[3].defaultOn);
  EXPECT_FALSE(shared[1].caution);

  // A bundle in a folder of another user cannot be ticked.
  const AppsDetailItem locked = installedDetailItems(bar, std::nullopt, false, {"/home/u", ""}).front();
  EXPECT_FALSE(locked.selectable);
  EXPECT_FALSE(locked.defaultOn);
  EXPECT_EQ(locked.meaning,
            "The app itself \u00b7 installed by an administrator \u2014 it belongs to another user, so moving it "
            "needs their rights");
}

TEST(AppsListsTest, TheDetailOfALeftBehindApp) {
  LeftBehindApp foo = gone("com.foo", {});
  foo.name = "Foo";
  auto entry = [](std::string location, std::string relative, bool userData) {
    OrphanLeftoverEntry made;
    made.path = "/home/u/" + relative;
    made.locationId = location;
    made.mayHoldUserData = userData;
    // All the entries are the same size, so size cannot explain the order expected below. It is
    // the order in which they were added, not that of their paths.
    made.physicalBytes = 7;
    return made;
  };
  // A removed Flatpak's folders and menu entry carry its app ID.
  foo.entries = {entry("flatpak_data", ".var/app/com.foo", true), entry("data", ".local/share/com.foo", false),
                 entry("cache", ".cache/com.foo", true),
                 entry("menu_entry", ".local/share/applications/com.foo.desktop", false),
                 // An Electron app's Local Storage lies in its settings folder.
                 entry("config", ".config/com.foo", true)};
  std::vector<AppsDetailItem> items = leftBehindDetailItems(foo, {"/home/u", ""});
  ASSERT_EQ(items.size(), 5u);
  for (const AppsDetailItem& item : items) EXPECT_EQ(item.match, "app ID match") << item.displayPath;
  EXPECT_EQ(items[0].displayPath, "~/.var/app/com.foo");
  // The caution needs both the user data mark and a location other than the cache. Where it
  // appears the item starts unticked, unlike a plain app ID match.
  EXPECT_EQ(items[0].caution, "may hold things you made \u2014 look first");
  EXPECT_FALSE(items[0].defaultOn);
  EXPECT_FALSE(items[1].caution);  // marked as holding nothing the user made
  EXPECT_TRUE(items[1].defaultOn);
  EXPECT_FALSE(items[2].caution);  // a cache holds nothing the user made
  EXPECT_TRUE(items[2].defaultOn);
  EXPECT_FALSE(items[3].caution);
  EXPECT_EQ(items[4].caution, "may hold things you made \u2014 look first");
  EXPECT_FALSE(items[4].defaultOn);
}

// The outcome is filled from two maps keyed by the original path, one giving the place in the
// Trash and one the size. Nothing on disk is touched, so the paths need not exist.
UninstallService::RecycleOutcome outcomeOf(std::map<std::string, std::string> moved,
                                           std::map<std::string, uint64_t> bytes) {
  UninstallService::RecycleOutcome outcome;
  UninstallService::summarizeMoves(moved, bytes, outcome);
  return outcome;
}

TEST(AppsListsTest, MovedLinesGoLargestFirstThenByPath) {
  // Each line takes its Trash name from the last part of the place reported, not from the original
  // name. That is how a renamed item can be found again there.
  const std::vector<AppsMovedLine> lines =
      movedLines({{"/home/u/b", "/t/files/b"},
                  {"/home/u/B", "/t/files/B.2"},
                  {"/home/u/big", "/t/files/big"},
                  {"/home/u/none", "/t/files/none"}},
                 {{"/home/u/b", 10}, {"/home/u/B", 10}, {"/home/u/big", 99}}, {"/home/u", ""});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (AppsMovedLine{"/home/u/big", "~/big", "big", 99}));
  EXPECT_EQ(lines[1].id, "/home/u/B");   // upper case sorts first
  EXPECT_EQ(lines[1].trashName, "B.2");  // the Trash already held a "B"
  EXPECT_EQ(lines[2].id, "/home/u/b");
  // An item with no recorded size is still listed, with zero bytes, which puts it last.
  EXPECT_EQ(lines[3].bytes, 0u);
}

// An item whose reported place in the Trash is its own path did not move.
TEST(AppsListsTest, AnItemReportedAtItsOwnPathIsNotMoved) {
  UninstallService::RecycleOutcome outcome = outcomeOf(
      {{"/home/u/a", "/t/files/a"}, {"/home/u/stayed", "/home/u/stayed"}}, {{"/home/u/a", 5}, {"/home/u/stayed", 7}});
  // The totals are worked out again without the item that stayed, so 12 bytes become 5, and that
  // item turns into a note so that it does not vanish from the report.
  outcome = withoutUnmoved(outcome);
  EXPECT_EQ(outcome.movedPaths.size(), 1u);
  EXPECT_EQ(outcome.movedBytes, 5u);
  EXPECT_EQ(
      outcome.notes,
      (std::vector<UninstallService::Note>{{UninstallService::Note::Kind::notMoved, "/home/u/stayed", {}, {}, {}}}));
  const AppsMoveResult result = moveResult(outcome, "Foo", false, {"/home/u", ""});
  ASSERT_EQ(result.lines.size(), 1u);
  EXPECT_EQ(result.notes, std::vector<std::string>{"~/stayed could not be moved."});

  UninstallService::RecycleOutcome app = outcomeOf({{"/A/Foo.AppImage", "/A/Foo.AppImage"}}, {{"/A/Foo.AppImage", 9}});
  // Set by hand, as the summary knows only paths. The flag has to fall together with the app's
  // path, or the headline would claim that the app is in the Trash.
  app.appMoved = true;
  app = withoutUnmoved(app);
  EXPECT_FALSE(app.appMoved);
  EXPECT_TRUE(app.movedPaths.empty());
}

// Each note a move hands up is worded once, its paths below the home shown
// with "~".
TEST(AppsListsTest, EachNoteIsWorded) {
  using Kind = UninstallService::Note::Kind;
  const std::string app = "/h/Applications/Foo.AppImage";
  const std::string item = "/h/.config/foo";
  const auto note = [](Kind kind, std::string path, std::string name = {}, std::string line = {}) {
    return UninstallService::Note{kind, std::move(path), std::move(name), std::move(line), {}};
  };
  // Why a move kept the item: its rename failed with `error`.
  const auto stayed = [](Kind kind, std::string path, std::string name, int error) {
    // The failed step and the errno value become the reason in brackets, so EROFS reads as
    // "Read-only file system". The notes made without a failure show the same sentence with no
    // brackets.
    return UninstallService::Note{
        kind,
        std::move(path),
        std::move(name),
        {},
        MoveFailure{MoveFailure::Step::trash, TrashFailure{TrashStep::rename, error, {}, {}}, {}}};
  };
  // Leftover paths are shortened to "~", while an app's own path and the path inside a bracketed
  // reason are written out in full. The last two cases take their text from the failure: its own
  // message if the journal could not be saved, and a fixed sentence if there was no journal.
  const struct {
    UninstallService::Note note;
    std::string text;
  } cases[] = {
      {note(Kind::viaSoftwareCentre, app, "Foo"),
       "Foo is removed with your software centre, so Brindlemoor left it in place."},
      {note(Kind::appGone, app, "Foo"), "Foo is no longer at /h/Applications/Foo.AppImage."},
      {note(Kind::notAppImageFolder, "/h/bin/Foo", "Foo"),
       "Brindlemoor only moves AppImages from your AppImage folders; /h/bin/Foo stayed."},
      {note(Kind::notPlainAppImage, app, "Foo.AppImage"), "Foo.AppImage is not a plain AppImage file, so it stayed."},
      {note(Kind::appUnreadable, app, "Foo", "Permission denied"),
       "Reading /h/Applications/Foo.AppImage: Permission denied"},
      {note(Kind::appNotRechecked, app, "Foo"), "Foo could not be re-checked before moving, so nothing moved."},
      {note(Kind::appChanged, app, "Foo"),
       "Foo changed since Brindlemoor read it (an update?), so nothing moved. Look again."},
      {note(Kind::appNotMoved, app, "Foo"), "Foo could not be moved to the Trash. Its data stayed too."},
      {stayed(Kind::appNotMoved, app, "Foo", EROFS),
       "Foo could not be moved to the Trash (Moving /h/Applications/Foo.AppImage to the Trash: Read-only file "
       "system). Its data stayed too."},
      {note(Kind::appNotVerified, app, "Foo"),
       "What reached the Trash is not the copy of Foo that was checked. It can go back from Activity."},
      {note(Kind::appOpen, app, "Foo"),
       "Foo was open when the move began, so nothing moved. Quit it and move it again."},
      {note(Kind::installedAgain, item), "~/.config/foo belongs to an app that is installed again — left in place."},
      {note(Kind::appIndexIncomplete, item),
       "~/.config/foo could not be matched safely: an installed app could not be read."},
      {note(Kind::recentlyModified, item), "~/.config/foo changed in the last day — left in place."},
      {note(Kind::olderLook, item), "~/.config/foo comes from an older look — look again first."},
      {note(Kind::changed, item), "~/.config/foo changed since it was measured — left in place."},
      {note(Kind::cannotMoveSafely, item), "~/.config/foo cannot be moved safely — left in place."},
      {note(Kind::alreadyGone, item), "~/.config/foo was already gone."},
      {note(Kind::notAppData, item),
       "~/.config/foo is not in a place Brindlemoor moves app data from — left in place."},
      {note(Kind::notRechecked, item), "~/.config/foo could not be re-checked — left in place."},
      {note(Kind::notMoved, item), "~/.config/foo could not be moved."},
      {stayed(Kind::notMoved, item, {}, EBUSY),
       "~/.config/foo could not be moved (Moving /h/.config/foo to the Trash: Device or resource busy)."},
      {note(Kind::notVerified, item),
       "What reached the Trash from ~/.config/foo is not the item that was checked. It can go back from Activity."},
      {{Kind::recheckFailed, {}, {}, "no memory", {}},
       "Brindlemoor could not re-check these items, so nothing moved (no memory)."},
      {{Kind::journal,
        {},
        {},
        {},
        MoveFailure{MoveFailure::Step::journalSave, {}, "The journal could not be written."}},
       "The journal could not be written."},
      {{Kind::journal, {}, {}, {}, MoveFailure{MoveFailure::Step::noJournal, {}, {}}},
       "The move was given no journal; nothing moved."},
  };
  for (const auto& c : cases) EXPECT_EQ(noteText(c.note, {"/h", ""}), c.text);
}

TEST(AppsListsTest, HeadlinesClosingLinesAndPutBackNotes) {
  UninstallService::RecycleOutcome one = outcomeOf({{"/a", "/t/a"}}, {{"/a", 1024}});
  UninstallService::RecycleOutcome two = outcomeOf({{"/a", "/t/a"}, {"/b", "/t/b"}}, {{"/a", 1024}, {"/b", 1024}});
  // The wording is chosen in steps. Once the app itself has moved, its name is enough; for a
  // departed app the line speaks of what it left; otherwise the items are counted, with the verb
  // matching one or several.
  EXPECT_EQ(moveResult(one, "Foo", false, {"/h", ""}).headline, "1 item of Foo is in the Trash");
  EXPECT_EQ(moveResult(two, "Foo", false, {"/h", ""}).headline, "2 items of Foo are in the Trash");
  EXPECT_EQ(moveResult(two, "Foo", true, {"/h", ""}).headline, "What Foo left is in the Trash");
  two.appMoved = true;
  EXPECT_EQ(moveResult(two, "Foo", false, {"/h", ""}).headline, "Foo is in the Trash");
  EXPECT_EQ(moveResult(two, "Foo", false, {"/h", ""}).backHeadline, "Foo is back where it was");
  two.appMoved = false;
  EXPECT_EQ(moveResult(one, "Foo", false, {"/h", ""}).backHeadline, "1 item of Foo is back where it was");
  EXPECT_EQ(moveResult(two, "Foo", false, {"/h", ""}).backHeadline, "2 items of Foo are back where they were");
  EXPECT_EQ(moveResult(two, "Foo", true, {"/h", ""}).backHeadline, "What Foo left is back where it was");
  two.appMoved = true;
  EXPECT_EQ(jobClosing(one, {"/h", ""}).line, "1 item \u00b7 1.0 KB went to the Trash. Put it back from Activity.");
  // The closing line counts items and bytes even when the app itself moved, so it says "2 items"
  // where the headline just says "Foo".
  EXPECT_EQ(jobClosing(two, {"/h", ""}).line, "2 items \u00b7 2.0 KB went to the Trash. Put it back from Activity.");
  EXPECT_FALSE(jobClosing(two, {"/h", ""}).failed);

  // Put Back is offered with one moved item only when the move says it can.
  one.canPutBack = false;
  two.canPutBack = false;
  EXPECT_FALSE(moveResult(one, "Foo", false, {"/h", ""}).canPutBack);
  EXPECT_TRUE(moveResult(two, "Foo", false, {"/h", ""}).canPutBack);

  UninstallService::RecycleOutcome none;
  const ShownPaths paths{"/h", ""};
  EXPECT_EQ(nothingMovedMessage(none, paths), "Nothing moved — your disk is exactly as it was.");
  EXPECT_EQ(jobClosing(none, paths).line, "Nothing moved — your disk is exactly as it was.");
  // A job that moved nothing counts as failed even with no note to explain why.
  EXPECT_TRUE(jobClosing(none, paths).failed);
  using Kind = UninstallService::Note::Kind;
  none.notes = {{Kind::changed, "/h/.cache/a", {}, {}, {}}, {Kind::alreadyGone, "/h/.cache/b", {}, {}, {}}};
  // The message gives every note a line of its own, while the closing line that follows quotes
  // just the first one, between a fixed opening and ending.
  EXPECT_EQ(nothingMovedMessage(none, paths),
            "~/.cache/a changed since it was measured — left in place.\n~/.cache/b was already gone.");
  EXPECT_EQ(jobClosing(none, paths).line,
            "Nothing moved. ~/.cache/a changed since it was measured — left in place. Your disk is exactly as it was.");

  // The arguments are the number put back, their bytes and the number that stayed. The second
  // sentence appears only when something did stay.
  EXPECT_EQ(putBackNote(1, 1024, 0), "Put back 1 item (1.0 KB).");
  EXPECT_EQ(putBackNote(3, 1024, 2),
            "Put back 3 items (1.0 KB). 2 stayed in the Trash: something now sits where it was, or the Trash was "
            "emptied.");
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // beginning of the text. The full sentence is pinned by the case above.
  EXPECT_EQ(putBackNote(0, 0, 4).rfind("Put back 0 items (0 B). 4 stayed", 0), 0u);
}

}  // namespace
}  // namespace bm
