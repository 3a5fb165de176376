/*
 * Pins the exact wording the Apps screen shows, by feeding hand-built apps to the appsTexts
 * functions and comparing whole strings. The three helpers below make an installed app, a removed
 * one and a row of the detail list, and each test then sets the fields that should change the
 * sentence. Functions that speak of age take the current time as an argument, so a test builds its
 * dates and its expectation from the same moment. Where several states hold at once, the tables
 * also fix which of them is told. One test goes through appsLists as well, to check the match tags
 * of the detail rows.
 */
#include <gtest/gtest.h>

#include "apps/qt/AppsLists.h"
#include "screens/apps/AppsTexts.h"
#include "support/LocalDays.h"

namespace bm {
namespace {

// Sizes in the texts are binary: 412 * kMB reads "412 MB", and 1300 * kMB reads "1.3 GB", since
// 1300 / 1024 is about 1.27.
constexpr uint64_t kMB = 1024 * 1024;

// The name stays "Foo" whatever the file is called, so a title that shows "Foo-2.1" can only have
// taken it from the path. The data is left unset, which the texts read as not measured yet.
InstalledApp installed(const std::string& file, int64_t otherCopies = 0) {
  InstalledApp app;
  app.name = "Foo";
  app.id = app.appPath = "/home/u/Applications/" + file;
  app.appSize = 412 * kMB;
  app.otherCopies = otherCopies;
  return app;
}

// The two ids differ in case, so an explanation quoting "org.sample.Foo" shows that appId is used
// and not id. The entries are blank: their number matters here, and their sizes add up to 0 B.
LeftBehindApp removed(size_t entries) {
  LeftBehindApp app;
  app.id = "org.sample.foo";
  app.appId = "org.sample.Foo";
  app.name = "Foo";
  for (size_t i = 0; i < entries; ++i) app.entries.push_back({});
  return app;
}

// Leaves isFolder at its default, which the confirmation text treats as a file. Tests that need a
// folder set the flag themselves.
AppsDetailItem item(const std::string& displayPath) {
  AppsDetailItem item;
  item.id = item.displayPath = displayPath;
  return item;
}

TEST(AppsTextsTest, TheListColumnTakesItsShareOfThePageWithinBounds) {
  // The column takes about 41 % of the page, in whole pixels, held between 300 and 400: 900 gives
  // 372 and 800 gives 330, while 600 would give about 248 and is raised to 300. The upper bound is
  // reached between 966, which still gives 399, and 968.
  const std::pair<double, int> cases[] = {{900, 372}, {600, 300}, {1200, 400}, {800, 330},
                                          {968, 400}, {966, 399}, {0, 300}};
  for (const auto& [page, column] : cases) EXPECT_EQ(appsTexts::listColumnWidth(page), column) << page;
}

TEST(AppsTextsTest, TheInstalledTitleNamesTheFileOfACopy) {
  InstalledApp one = installed("Foo.AppImage");
  EXPECT_EQ(appsTexts::installedTitle(one), "Foo takes 412 MB");  // not measured: the app alone
  // The title adds the data to the app: 412 MB + 1300 MB = 1712 MB, and 1712 / 1024 is 1.67, shown
  // as 1.7 GB.
  one.data = AppData{1300 * kMB, 7, std::nullopt, false};
  EXPECT_EQ(appsTexts::installedTitle(one), "Foo takes 1.7 GB");
  // With another copy installed the name alone would not tell the two apart, so the title takes
  // the file name without its suffix. The suffix is dropped in either case, ".AppImage" or
  // ".appimage".
  EXPECT_EQ(appsTexts::installedTitle(installed("Foo-2.1.AppImage", 1)), "Foo-2.1 takes 412 MB");
  EXPECT_EQ(appsTexts::installedTitle(installed("foo-nightly.appimage", 1)), "foo-nightly takes 412 MB");
  // The running notice keeps to the app's name even when there is another copy, unlike the title.
  EXPECT_EQ(appsTexts::runningNotice(installed("Foo-2.1.AppImage", 1)),
            "Foo is open. Quit it first \u2014 a running app keeps rewriting its data while it moves.");
}

using test::daysBefore;

// The ages sit on both sides of each change of unit: days up to 13, weeks from 14, months of 30
// days from 60, years of 365 days from 730. Fractions are dropped, so 59 days are 8 weeks (59 / 7
// = 8.4) and 729 days are 24 months (729 / 30 = 24.3).
TEST(AppsTextsTest, RelativeAgesAndDays) {
  const Date now = daysBefore(0);
  const std::pair<int, const char*> ages[] = {
      {0, "today"},        {1, "yesterday"},     {2, "2 days ago"},      {13, "13 days ago"},  {14, "2 weeks ago"},
      {59, "8 weeks ago"}, {60, "2 months ago"}, {729, "24 months ago"}, {730, "2 years ago"}, {1100, "3 years ago"},
  };
  for (const auto& [days, text] : ages) EXPECT_EQ(appsTexts::relativeAgeText(daysBefore(days), now), text) << days;
  EXPECT_EQ(appsTexts::relativeDayText(daysBefore(0), now), "today");
  EXPECT_EQ(appsTexts::relativeDayText(daysBefore(1), now), "yesterday");
  // A fixed weekday can be expected because daysBefore counts back from a fixed day, a Wednesday:
  // six days earlier is a Thursday.
  EXPECT_EQ(appsTexts::relativeDayText(daysBefore(6), now), "on Thursday");
  // Seven days back falls on the same weekday as now, so a bare weekday would be ambiguous from
  // here on. The check covers just the start of the text, not how the day is written.
  EXPECT_TRUE(appsTexts::relativeDayText(daysBefore(7), now).startsWith("on "));
}

// Where rowFacts and statusLines return several strings, they run from the fullest wording to the
// shortest. The steps change one app field by field and build on each other, so moving or removing
// one changes what the later ones see.
TEST(AppsTextsTest, RowFactsAndStatusLines) {
  const Date now = daysBefore(0);
  InstalledApp app;
  // The developer is already set here, yet the row says it is measuring: missing data comes before
  // everything else the row could tell.
  app.developer = "Example Corp";
  EXPECT_EQ(appsTexts::rowFacts(app, now), QStringList{"Measuring\u2026"});
  app.data = AppData{};
  EXPECT_EQ(appsTexts::rowFacts(app, now), QStringList{"Example Corp"});
  // With no opening date, no developer and no large data the row falls back to this line. The
  // developer's name, when there is one, takes its place.
  app.developer.reset();
  EXPECT_EQ(appsTexts::rowFacts(app, now), QStringList{"No opens on record"});
  app.lastUsedDate = daysBefore(1);
  // 104857600 is exactly 100 * 1024 * 1024, the smallest size at which the largest group of data
  // is named in the row.
  app.data = AppData{104857600, 2, AppData::Fact{LeftoverGroup::appData, 104857600}, false};
  EXPECT_EQ(appsTexts::rowFacts(app, now),
            (QStringList{"Opened yesterday \u00b7 app data 100 MB", "Opened yesterday"}));
  // One byte below 100 MB the group is no longer named, and the list shrinks to the single shorter
  // wording.
  app.data->largest->bytes -= 1;
  EXPECT_EQ(appsTexts::rowFacts(app, now), QStringList{"Opened yesterday"});
  // Data that could not be measured is mentioned only when there is no opening date to show; the
  // date wins here, and clearing it below brings the notice out.
  app.data->unavailable = true;
  EXPECT_EQ(appsTexts::rowFacts(app, now), QStringList{"Opened yesterday"});
  app.lastUsedDate.reset();
  EXPECT_EQ(appsTexts::rowFacts(app, now), QStringList{"Data not measured \u2014 no home folder access"});
  // A secondary copy has 1 GB of caches on record, well above the limit, but its row says the data
  // is counted with the other copy, so the same bytes are not shown twice.
  InstalledApp copy;
  copy.isSecondaryCopy = true;
  copy.data = AppData{1 << 30, 1, AppData::Fact{LeftoverGroup::caches, 1 << 30}, false};
  EXPECT_EQ(appsTexts::rowFacts(copy, now), QStringList{"data counted with the other copy"});
  // Being indexed turns a missing opening date into a statement: "Never opened". Without the index
  // nothing is claimed about openings, as in the check before.
  copy.spotlightIndexed = true;
  EXPECT_EQ(appsTexts::rowFacts(copy, now),
            (QStringList{"Never opened \u00b7 data counted with the other copy", "Never opened"}));
  InstalledApp big;
  // 13ull << 29 is 13 halves of a gigabyte, 6.5 GB, and needs the 64-bit literal because it does
  // not fit an int. The fact is made larger than the 3 GB total, so the text must quote the
  // group's own size and not the total.
  big.data = AppData{3ull << 30, 1, AppData::Fact{LeftoverGroup::loginItems, 13ull << 29}, false};
  EXPECT_EQ(appsTexts::rowFacts(big, now), QStringList{"login items 6.5 GB"});

  // A default app has no path in the Trash and no entries, which gives "Not installed" and 0 B.
  LeftBehindApp gone;
  EXPECT_EQ(appsTexts::statusLines(gone, false),
            (QStringList{"Not installed \u00b7 left 0 B behind", "Not installed \u00b7 left 0 B", "Left 0 B behind"}));
  gone.trashedAppPath = "/t/Tool.AppImage";
  gone.entries.resize(1);
  // 1288490188 is 1.2 * 1024^3 with the fraction cut off, so it reads 1.2 GB.
  gone.entries[0].physicalBytes = 1288490188;
  EXPECT_EQ(
      appsTexts::statusLines(gone, false),
      (QStringList{"In the Trash \u00b7 left 1.2 GB behind", "In the Trash \u00b7 left 1.2 GB", "Left 1.2 GB behind"}));
  // Kept outranks being in the Trash, though the path in the Trash is still set, and it has two
  // wordings instead of three.
  EXPECT_EQ(appsTexts::statusLines(gone, true),
            (QStringList{"Kept for a reinstall \u00b7 left 1.2 GB behind", "Kept \u00b7 left 1.2 GB"}));
}

TEST(AppsTextsTest, TheInstalledFactsLine) {
  const Date now = Date::now();
  // sizeKnown comes last and has a default, so the rows about an app of known size can leave it
  // out.
  struct Case {
    std::optional<Date> opened;
    bool indexed;
    std::optional<AppData> data;
    bool secondary;
    const char* facts;
    bool sizeKnown = true;
  };
  const AppData seven{1300 * kMB, 7, std::nullopt, false};
  const AppData one{5 * kMB, 1, std::nullopt, false};
  const AppData none{0, 0, std::nullopt, false};
  const AppData unavailable{0, 0, std::nullopt, true};
  // For a secondary copy, missing or unavailable data is told first; the remark about sharing
  // appears once there is a figure. "7 places" and "1 place" follow the count in AppData, and a
  // measured zero is written out as "0 B in 0 places", unlike data that was never measured.
  const Case cases[] = {
      {now.addingSeconds(-3 * 86400), true, seven, false,
       "Opened 3 days ago. The app is 412 MB, its data 1.3 GB in 7 places."},
      {std::nullopt, true, one, false, "Never opened. The app is 412 MB, its data 5.0 MB in 1 place."},
      {std::nullopt, false, none, false, "No record of opening it. The app is 412 MB, its data 0 B in 0 places."},
      {std::nullopt, true, std::nullopt, true, "Never opened. The app is 412 MB; measuring what it keeps\u2026"},
      {std::nullopt, true, unavailable, true, "Never opened. The app is 412 MB; what it keeps needs your home folder."},
      {std::nullopt, true, seven, true,
       "Never opened. The app is 412 MB. Its data is shared with the other copy, so nothing below is ticked."},
      // A package that tells no installed size: no false 0 B.
      {std::nullopt, true, one, false, "Never opened. The app\u2019s size is unknown, its data 5.0 MB in 1 place.",
       false},
      {std::nullopt, true, std::nullopt, false,
       "Never opened. The app\u2019s size is unknown; measuring what it keeps\u2026", false},
  };
  for (const Case& c : cases) {
    InstalledApp app = installed("Foo.AppImage");
    app.lastUsedDate = c.opened;
    app.spotlightIndexed = c.indexed;
    app.data = c.data;
    app.isSecondaryCopy = c.secondary;
    // The size is zeroed along with the flag, so a text that looked at appSize alone would print
    // "0 B". The sentence has to follow appSizeKnown.
    if (!c.sizeKnown) {
      app.appSize = 0;
      app.appSizeKnown = false;
    }
    EXPECT_EQ(appsTexts::installedFacts(app, now), QString::fromUtf8(c.facts));
  }
  // What it keeps could not be listed: said so, and a figure measured
  // before stands as the title counts it, named as not listed.
  struct Unlisted {
    std::optional<AppData> data;
    bool secondary;
    bool sizeKnown;
    const char* facts;
  };
  // A figure is quoted only when it was measured and belongs to this copy. Missing data,
  // unavailable data and a secondary copy's shared data all end in the same words, without a
  // number.
  const Unlisted unlisted[] = {
      {std::nullopt, false, true, "Never opened. The app is 412 MB; what it keeps couldn\u2019t be listed."},
      {seven, false, true, "Never opened. The app is 412 MB; its data, 1.3 GB in 7 places, couldn\u2019t be listed."},
      {one, false, true, "Never opened. The app is 412 MB; its data, 5.0 MB in 1 place, couldn\u2019t be listed."},
      {unavailable, false, true, "Never opened. The app is 412 MB; what it keeps couldn\u2019t be listed."},
      {seven, true, true, "Never opened. The app is 412 MB; what it keeps couldn\u2019t be listed."},
      {one, false, false,
       "Never opened. The app\u2019s size is unknown; its data, 5.0 MB in 1 place, couldn\u2019t be listed."},
      {std::nullopt, false, false,
       "Never opened. The app\u2019s size is unknown; what it keeps couldn\u2019t be listed."},
  };
  for (const Unlisted& c : unlisted) {
    InstalledApp app = installed("Foo.AppImage");
    app.spotlightIndexed = true;
    app.data = c.data;
    app.isSecondaryCopy = c.secondary;
    if (!c.sizeKnown) {
      app.appSize = 0;
      app.appSizeKnown = false;
    }
    // The last argument says that listing failed. It changes the second half of the sentence even
    // where the data holds a good figure.
    EXPECT_EQ(appsTexts::installedFacts(app, now, true), QString::fromUtf8(c.facts));
  }
}

TEST(AppsTextsTest, TheLeftBehindExplanation) {
  const Date now = Date::now();
  struct Case {
    size_t entries;
    bool kept;
    bool trashedYesterday;
    bool bundleInTrash;
    const char* explanation;
  };
  // The rows fix the order of precedence: kept for a reinstall, then a known day of moving to the
  // Trash, then a path in the Trash, then simply not installed. The second and third rows differ
  // in the path alone and read the same. Of the kept texts, the first sentence is fixed and the
  // second follows the count: "this item carries", "these 2 items carry".
  const Case cases[] = {
      {1, false, false, true, "Foo is in the Trash. This item belonged to it."},
      {3, false, true, false, "You moved Foo to the Trash yesterday. These 3 items belonged to it."},
      {3, false, true, true, "You moved Foo to the Trash yesterday. These 3 items belonged to it."},
      {2, false, false, false, "Foo isn\u2019t installed anymore. These 2 items carry its app ID, org.sample.Foo."},
      {1, false, false, false, "Foo isn\u2019t installed anymore. This item carries its app ID, org.sample.Foo."},
      {1, true, true, true, "You kept these for a reinstall. Foo isn\u2019t installed; this item carries its app ID."},
      {2, true, false, false,
       "You kept these for a reinstall. Foo isn\u2019t installed; these 2 items carry its app ID."},
      {0, false, false, true, "Foo is in the Trash. These 0 items belonged to it."},
  };
  for (const Case& c : cases) {
    LeftBehindApp app = removed(c.entries);
    // One day is 86400 seconds, taken from the same now that is passed to the text, which makes it
    // "yesterday".
    if (c.trashedYesterday) app.trashedAt = now.addingSeconds(-86400);
    if (c.bundleInTrash) app.trashedAppPath = "/home/u/.local/share/Trash/files/Foo.AppImage";
    EXPECT_EQ(appsTexts::leftBehindExplanation(app, c.kept, now), QString::fromUtf8(c.explanation));
  }
  EXPECT_EQ(appsTexts::leftBehindTitle(removed(0)), "Foo left 0 B behind");
}

// Each item says how it was tied to the app: the app ID in its name (a
// Flatpak's), or a name a gone AppImage was recorded under.
TEST(AppsTextsTest, TheLeftBehindTextsSayHowTheItemsWereMatched) {
  const Date now = Date::now();
  using enum OrphanMatch;
  // The field called identifier holds the app's ID as text; the bare identifier in the rows' entry
  // lists is the OrphanMatch value that using enum brings into scope.
  struct Case {
    const char* what;
    const char* identifier;
    const char* name;
    std::vector<std::pair<const char*, OrphanMatch>> entries;
    const char* explanation;
    const char* kept;
    const char* shield;
    std::vector<const char*> tags;
  };
  // The sentences depend on which kinds of match occur among the entries: IDs, recorded names, or
  // both. Names are read from the last part of the paths and listed once each in order of
  // appearance, so three folders called "Viewer Pro", "viewerpro" and "Viewer Pro" give "its
  // names, Viewer Pro and viewerpro".
  const Case cases[] = {
      {"a Flatpak, by its ID",
       "org.sample.Foo",
       "Foo",
       {{"/home/u/.var/app/org.sample.Foo", identifier},
        {"/home/u/.local/share/applications/org.sample.Foo.desktop", identifier}},
       "Foo isn\u2019t installed anymore. These 2 items carry its app ID, org.sample.Foo.",
       "You kept these for a reinstall. Foo isn\u2019t installed; these 2 items carry its app ID.",
       "Matched strictly: the app\u2019s ID in the folder\u2019s name, where apps keep their data. Never by a name "
       "alone \u2014 a screenshot called \u201cFoo export.png\u201d is yours, not Foo\u2019s.",
       {"app ID match", "app ID match"}},
      {"an AppImage, by its recorded name",
       "appimage.viewerpro",
       "Viewer Pro",
       {{"/home/u/.local/share/Viewer Pro", recordedName}, {"/home/u/.config/Viewer Pro", recordedName}},
       "Viewer Pro isn\u2019t installed anymore. These 2 items carry its name, Viewer Pro.",
       "You kept these for a reinstall. Viewer Pro isn\u2019t installed; these 2 items carry its name.",
       "Matched strictly: a folder with exactly a name Brindlemoor recorded for the app while it was installed, "
       "where apps keep settings, data and caches. Never by a loose name \u2014 a screenshot called \u201cViewer "
       "Pro export.png\u201d is yours, not Viewer Pro\u2019s.",
       {"name match", "name match"}},
      {"an AppImage, by two of its recorded names",
       "appimage.viewerpro",
       "Viewer Pro",
       {{"/home/u/.local/share/Viewer Pro", recordedName},
        {"/home/u/.cache/viewerpro", recordedName},
        {"/home/u/.config/Viewer Pro", recordedName}},
       "Viewer Pro isn\u2019t installed anymore. These 3 items carry its names, Viewer Pro and viewerpro.",
       "You kept these for a reinstall. Viewer Pro isn\u2019t installed; these 3 items carry its names.",
       "Matched strictly: a folder with exactly a name Brindlemoor recorded for the app while it was installed, "
       "where apps keep settings, data and caches. Never by a loose name \u2014 a screenshot called \u201cViewer "
       "Pro export.png\u201d is yours, not Viewer Pro\u2019s.",
       {"name match", "name match", "name match"}},
      {"by its ID and by its name",
       "appimage.viewerpro",
       "Viewer Pro",
       {{"/home/u/.config/appimage.viewerpro", identifier}, {"/home/u/.config/Viewer Pro", recordedName}},
       "Viewer Pro isn\u2019t installed anymore. These 2 items carry its app ID, appimage.viewerpro, or its name, "
       "Viewer Pro.",
       "You kept these for a reinstall. Viewer Pro isn\u2019t installed; these 2 items carry its app ID or its "
       "name.",
       "Matched strictly: the app\u2019s ID in the folder\u2019s name, or a folder with exactly a name Brindlemoor "
       "recorded for the app while it was installed. Never by a loose name \u2014 a screenshot called \u201cViewer "
       "Pro export.png\u201d is yours, not Viewer Pro\u2019s.",
       {"app ID match", "name match"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LeftBehindApp app;
    app.appId = c.identifier;
    // The id is the app ID in lower case, as in removed() above, while the sentences must quote
    // appId as written.
    app.id = QString::fromUtf8(c.identifier).toLower().toStdString();
    app.name = c.name;
    for (const auto& [path, match] : c.entries) {
      OrphanLeftoverEntry entry;
      entry.appId = c.identifier;
      // The location is the same for every entry, even for paths under .cache or .local/share, so
      // the differences between the expected texts come from path and match.
      entry.locationId = "config";
      entry.path = path;
      entry.match = match;
      app.entries.push_back(entry);
    }
    EXPECT_EQ(appsTexts::leftBehindExplanation(app, false, now), QString::fromUtf8(c.explanation));
    EXPECT_EQ(appsTexts::leftBehindExplanation(app, true, now), QString::fromUtf8(c.kept));
    EXPECT_EQ(appsTexts::leftBehindShieldNote(app), QString::fromUtf8(c.shield));
    std::vector<std::string> tags;
    // Each detail item must carry a match tag, since it is read without a check, and the items
    // must keep the order of the entries. The loop variable hides the helper called item.
    for (const AppsDetailItem& item : appsLists::leftBehindDetailItems(app, {"/home/u", ""}))
      tags.push_back(*item.match);
    EXPECT_EQ(tags, std::vector<std::string>(c.tags.begin(), c.tags.end()));
    // In the Trash, the sentences tell where the app went, not how.
    app.trashedAppPath = "/home/u/.local/share/Trash/files/App.AppImage";
    // The plural can be fixed because each case has at least two entries.
    EXPECT_EQ(appsTexts::leftBehindExplanation(app, false, now),
              QString::fromStdString(app.name + " is in the Trash. These " + std::to_string(c.entries.size()) +
                                     " items belonged to it."));
  }
}

TEST(AppsTextsTest, TheEmptyDetailSaysWhetherThereIsAnythingToPick) {
  // The argument says whether the apps are still being read; until then there is nothing to pick.
  EXPECT_EQ(appsTexts::emptyDetailTitle(true), "Reading your apps\u2026");
  EXPECT_EQ(appsTexts::emptyDetailTitle(false), "Pick an app to see what belongs to it");
}

TEST(AppsTextsTest, TheMoveButtonsLabels) {
  struct Case {
    bool moving, loading;
    int64_t count;
    const char* full;
    const char* brief;
  };
  // Moving outranks loading, and loading outranks the count: the first row has both flags set and
  // says "Moving", and the second says "Measuring" although two items are ticked. With nothing
  // ticked the size is left out, even though 5 MB is passed in.
  const Case cases[] = {
      {true, true, 2, "Moving to the Trash\u2026", "Moving\u2026"},
      {false, true, 2, "Measuring\u2026", "Measuring\u2026"},
      {false, false, 0, "Nothing ticked", "Nothing ticked"},
      {false, false, 1, "Move 1 item to the Trash \u00b7 5.0 MB", "Move 1 item \u00b7 5.0 MB"},
      {false, false, 3, "Move 3 items to the Trash \u00b7 5.0 MB", "Move 3 items \u00b7 5.0 MB"},
  };
  // The last argument picks the brief label, which drops "to the Trash" but keeps the count and
  // the size.
  for (const Case& c : cases) {
    EXPECT_EQ(appsTexts::primaryTitle(c.moving, c.loading, c.count, 5 * kMB, false), QString::fromUtf8(c.full));
    EXPECT_EQ(appsTexts::primaryTitle(c.moving, c.loading, c.count, 5 * kMB, true), QString::fromUtf8(c.brief));
  }
  EXPECT_EQ(appsTexts::confirmTitle(1, 5 * kMB), "Move 1 item (5.0 MB) to the Trash?");
  EXPECT_EQ(appsTexts::confirmTitle(2, 5 * kMB), "Move 2 items (5.0 MB) to the Trash?");
}

TEST(AppsTextsTest, TheConfirmationNamesTheFirstFourItems) {
  // This ending holds for two or more folders, hence "inside them"; one folder or none changes the
  // sentence, as the checks further down show.
  const QString tail = QStringLiteral(
      ". Settings and data inside them go too. You can put everything back from Activity until the Trash is emptied.");
  auto folder = [](const char* path) {
    AppsDetailItem made = item(path);
    made.isFolder = true;
    return made;
  };
  // An item is named by the last part of its path, and a slash at the end is ignored, so
  // "~/.cache/foo/" is "foo". Equal names are not merged: three folders give "foo, foo, foo".
  std::vector<AppsDetailItem> items = {item("~/Applications/Foo.AppImage"), folder("~/.cache/foo/"),
                                       folder("~/.config/foo"), folder("~/.local/share/foo")};
  EXPECT_EQ(appsTexts::confirmMessage(items), "Foo.AppImage, foo, foo, foo" + tail);
  // Seven items now: the first four are named and the rest counted, 7 - 4 = 3. The added ones are
  // files, so the sentence about folders stays the same.
  items.push_back(item("~/a"));
  items.push_back(item("~/b"));
  items.push_back(item("~/c"));
  EXPECT_EQ(appsTexts::confirmMessage(items), "Foo.AppImage, foo, foo, foo and 3 more" + tail);
  // A folder left unticked (its settings, say) is not said to go too.
  EXPECT_EQ(appsTexts::confirmMessage({item("~/Applications/Foo.AppImage")}, true),
            "Foo.AppImage. What you left unticked stays where it is. You can put everything back from Activity "
            "until the Trash is emptied.");
  // Files hold nothing that could go with them: an AppImage and its menu entry.
  EXPECT_EQ(
      appsTexts::confirmMessage({item("~/Applications/Foo.AppImage"), item("~/.local/share/applications/foo.desktop")}),
      "Foo.AppImage, foo.desktop. You can put everything back from Activity until the Trash is emptied.");
  // "Inside it" follows the number of folders, not of items: two things are moved here, but one of
  // them is a folder.
  EXPECT_EQ(appsTexts::confirmMessage({item("~/Applications/Foo.AppImage"), folder("~/.config/foo")}),
            "Foo.AppImage, foo. Settings and data inside it go too. You can put everything back from Activity "
            "until the Trash is emptied.");
}

TEST(AppsTextsTest, TheSmallTracesToggle) {
  // Collapsed, the line gives the count and the total size, with 2048 bytes as 2.0 KB and
  // thousands separated by a comma. Expanded, it offers to hide the traces and leaves the size
  // out.
  EXPECT_EQ(appsTexts::smallTracesText(1, 2048, false), "Plus 1 smaller trace, under 1 MB each \u00b7 2.0 KB in all");
  EXPECT_EQ(appsTexts::smallTracesText(1234, 2048, false),
            "Plus 1,234 smaller traces, under 1 MB each \u00b7 2.0 KB in all");
  EXPECT_EQ(appsTexts::smallTracesText(1, 2048, true), "Hide the 1 smaller trace");
  EXPECT_EQ(appsTexts::smallTracesText(2, 2048, true), "Hide the 2 smaller traces");
}

TEST(AppsTextsTest, TheResultSubtitle) {
  AppsMoveResult result;
  result.movedCount = 1;
  result.movedBytes = 5 * kMB;
  EXPECT_EQ(appsTexts::resultSubtitle(result),
            "5.0 MB in 1 item, listed in Activity. Put Back restores it until you empty the Trash.");
  // Only the count changes between the two checks, so "item" and "it" must turn into "items" and
  // "them" together.
  result.movedCount = 4;
  EXPECT_EQ(appsTexts::resultSubtitle(result),
            "5.0 MB in 4 items, listed in Activity. Put Back restores them until you empty the Trash.");
}

TEST(AppsTextsTest, AnAppNamedLikeAPlaceholderIsShownAsItIs) {
  InstalledApp app = installed("%1.AppImage");
  // QString::arg looks for placeholders in text that an earlier arg call inserted. A name holding
  // "%1" would then be overwritten by the next value, so the texts must insert it in a way that
  // leaves it intact. The note names the app twice, and both places are checked.
  app.name = "%1 %2";
  EXPECT_EQ(appsTexts::installedShieldNote(app).count("%1 %2"), 2);
  EXPECT_EQ(appsTexts::installedTitle(app), "%1 %2 takes 412 MB");
}

}  // namespace
}  // namespace bm
