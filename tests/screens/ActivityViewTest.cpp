/*
 * Checks the Activity page from its data to its words. The fixture moves real files into a
 * temporary Trash, records them in a journal and opens the page over it; Put Back then runs
 * through the same work center, Trash and journal, and the tests wait for its note before they
 * look at files and rows. Further tests bind single rows to hand-made states to check heights,
 * shortened titles and buttons. The rest call the wording functions directly and compare whole
 * sentences, so a changed word or plural fails here.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cerrno>
#include <cmath>

#include "base/ByteFormat.h"
#include "disk/ActivityEvent.h"
#include "disk/qt/ActivitySources.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMButton.h"
#include "kit/BMText.h"
#include "kit/BMVirtualRows.h"
#include "platform/DateText.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "screens/home/ActivityRows.h"
#include "screens/home/ActivityView.h"
#include "screens/home/ActivityWords.h"
#include "support/Locale.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/PutBackQueue.h"
#include "vault/qt/TrashPresence.h"

namespace bm {
namespace {

// The byte formatter divides by powers of 1024 but writes "GB", so this amount reads "1.0 GB" and
// three halves of it "1.5 GB" in the expected texts.
constexpr uint64_t kGiB = 1024ULL * 1024 * 1024;

// Sources with no departed apps, and no folder snapshots until a test assigns some. Both getters
// hand out references to the members, so the object has to outlive a view that reads from it.
class NoSources : public ActivitySources {
 public:
  std::vector<FolderSnapshot> snapshots;
  const std::vector<FolderSnapshot>& folderSnapshots() const override { return snapshots; }
  const std::vector<DepartedApp>& departedApps() const override { return departed_; }

 private:
  std::vector<DepartedApp> departed_;
};

// A journal whose items went through a real fixture Trash, and the page over it.
class ActivityViewTest : public ::testing::Test {
 protected:
  // The expected sentences are English and the dates are in UTC, so the machine's own locale and
  // time zone must not show through.
  void SetUp() override { test::setLocale("en_US", "UTC"); }

  // Writes each file with its own name as content, so a test can tell after a Put Back that the
  // right file returned. The journal is told 100 bytes per item whatever the real size, which is
  // why three items read as "300 B".
  Uuid reclaim(const std::vector<std::string>& names) {
    const Uuid entry = journal.beginEntry("Findings", JournalEntry::Kind::findings);
    for (const std::string& name : names) {
      const std::string path = tree.file("home/" + name, name);
      // One path goes in, so the first outcome is the one for this file.
      const TrashMoveOutcome outcome = trash.trashItems({path}).at(0);
      // The function returns a value and so cannot use ASSERT. A failed move is reported here, and
      // the empty path below merely lets the helper finish.
      EXPECT_TRUE(outcome.trashedPath);
      journal.appendItems(
          trashedItemsFromMoves({{path, outcome.trashedPath.value_or("")}}, {{path, 100}}, "Findings", {}), entry);
    }
    return entry;
  }

  // One item per group, each of `bytes`.
  Uuid reclaimInGroups(const std::vector<std::string>& groups, uint64_t bytes) {
    // All groups share one journal entry, so the page shows a single row with a chip for each
    // group.
    const Uuid entry = journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
    for (const std::string& group : groups) {
      const std::string path = tree.file("home/" + group + ".bin", group);
      const TrashMoveOutcome outcome = trash.trashItems({path}).at(0);
      EXPECT_TRUE(outcome.trashedPath);
      journal.appendItems(trashedItemsFromMoves({{path, outcome.trashedPath.value_or("")}}, {{path, bytes}}, group, {}),
                          entry);
    }
    return entry;
  }

  std::unique_ptr<ActivityView> makeView() {
    ActivityView::Environment env;
    // The page's Put Back is given the fixture's own center, Trash, policy and workers. A test
    // that calls putBack directly with the same objects therefore competes with the page for the
    // same items.
    env.putBack = [this](ReclaimJournal& j, const Uuid& entry, const std::optional<std::string>& group,
                         ActivityView::PutBackDone done) {
      putBack(j, entry, group, std::move(done), center, trash, home, workers);
    };
    env.now = [] { return Date::now(); };
    env.presence = &presence;
    // The queue is looked up from the work center, so the page sees the runs registered for that
    // center and not a private list.
    env.putBacks = &PutBackQueue::of(center);
    auto view = std::make_unique<ActivityView>(
        journal, sources, preferences, nullptr, [](BMSection) {}, env);
    // The size is set before the rows are built, because row heights depend on the width.
    view->resize(900, 700);
    view->rebuildNow();
    return view;
  }

  // Declared first and so destroyed last: the Trash, the journal and the preferences below all
  // keep their files inside this tree.
  test::TempTree tree;
  FreedesktopTrash trash{tree.path("data/Trash")};
  // The policy names the same Trash folder as the member above. The two have to agree, or Put Back
  // would judge paths by a different Trash from the one the files went into.
  std::shared_ptr<const PathPolicy> home =
      std::make_shared<PathPolicy>(HomePaths{tree.path("home"), tree.path("data/Trash")});
  ReclaimJournal journal{tree.path("support/journal.json")};
  WorkCenter center;
  NoSources sources;
  PreferenceStore preferences{tree.path("preferences.json")};
  // Runs its work at once on the calling thread, so the page need not wait for another thread to
  // learn what is still in the Trash. The test that needs the unknown state makes its own
  // instance.
  TrashPresence presence{{}, [](std::function<void()> task) { task(); }};
  // Before the journal and the Trash go, the runs on it end.
  WorkerPool workers;
};

TEST_F(ActivityViewTest, PutBackFromThePageAndTheResultCardAtOnceRestoresEachItemOnce) {
  const Uuid entry = reclaim({"a.iso", "b.mov", "c.zip"});
  auto view = makeView();

  // Starts the first run. The call below follows without waiting, so both requests for this entry
  // are made before either result is awaited.
  view->startPutBack(entry, std::nullopt);
  // The result card's model asks for the same entry while the page's run goes.
  std::optional<PutBackSummary> card;
  putBack(
      journal, entry, std::nullopt, [&](const PutBackSummary& s) { card = s; }, center, trash, home, workers);

  // Both callbacks have to arrive before anything is compared; with one still open, the journal
  // and the files could be in between.
  ASSERT_TRUE(test::waitUntil([&] { return card.has_value() && view->note(entry).has_value(); }));
  EXPECT_EQ(*view->note(entry), "Put back 3 items (300 B).");
  // The second run found everything back and reports nothing that failed.
  EXPECT_EQ(card->restoredCount, 0);
  // Items that are already back must not count as skipped, or the card would report a failure for
  // files the page has just restored.
  EXPECT_TRUE(card->skippedPaths.empty());
  for (const char* name : {"a.iso", "b.mov", "c.zip"})
    EXPECT_EQ(test::readFile(tree.path(std::string("home/") + name)), name);
  // Checks the journal as well as the files: no item of the entry is left to restore, and the
  // queue below has let go of the entry.
  EXPECT_EQ(journal.entry(entry)->remainingCount(), 0);
  EXPECT_FALSE(PutBackQueue::of(center).isPuttingBack(entry));
}

TEST_F(ActivityViewTest, AnItemThatCannotGoBackIsNamedWithItsReason) {
  const Uuid entry = reclaim({"a.iso", "b.mov"});
  // The name was freed when b.mov went to the Trash, and another file takes it now. Put Back must
  // leave this file alone and name the item it had to keep in the Trash, while a.iso still goes
  // back.
  tree.file("home/b.mov", "someone else's");
  auto view = makeView();

  view->startPutBack(entry, std::nullopt);
  ASSERT_TRUE(test::waitUntil([&] { return view->note(entry).has_value(); }));
  EXPECT_EQ(*view->note(entry),
            "Put back 1 item (100 B). 1 stayed in the Trash: b.mov \u2014 an item with that name is already there.");
  // The content tells the two files apart: the restored one would read "b.mov".
  EXPECT_EQ(test::readFile(tree.path("home/b.mov")), "someone else's");
}

// Every row in view is as tall as its content needs at the list's width now.
void expectRowsFitTheirContent(ActivityView& view, const char* when) {
  BMVirtualRows& list = *view.list();
  // With an empty list the loop would check nothing and pass. A failed ASSERT leaves just this
  // helper, not the test that called it.
  ASSERT_GT(list.count(), 0) << when;
  for (int i = 0; i < list.count(); ++i) {
    QWidget* row = list.rowWidget(i);
    ASSERT_NE(row, nullptr) << when << ", row " << i;
    // The item's kind decides which row class the cast may assume, so the items and the list's
    // rows must be in step. The needed height is computed from the state the row shows now and
    // compared with the height the list has kept.
    const int needed = view.items()[i].isEntry()
                           ? ActivityEntryRow::heightFor(static_cast<ActivityEntryRow*>(row)->state(), list.width())
                           : ActivityEventRow::heightFor(static_cast<ActivityEventRow*>(row)->state(), list.width());
    EXPECT_EQ(list.rowRect(i).height(), needed) << when << ", row " << i << " at width " << list.width();
  }
}

// Heights are kept per row and width: a row whose content changed is
// measured again at every width, also at one it was measured at before.
TEST_F(ActivityViewTest, ARowIsMeasuredAgainWhenItsContentChanges) {
  const Uuid entry = reclaimInGroups({"Downloads", "Movies", "Pictures", "Music"}, 123456789);
  const Date now = Date::now();
  using Folder = FolderSnapshot::Folder;
  // Projects grows from 1 GiB to 3 GiB between two scans. That gives one growth event, so the page
  // has two rows: the reclaim and the event.
  sources.snapshots = {
      {now.addingSeconds(-3 * 86400), FolderSnapshot::Source::scan, {Folder("Projects", std::nullopt, "/h/p", kGiB)}},
      {now.addingSeconds(-3600), FolderSnapshot::Source::scan, {Folder("Projects", std::nullopt, "/h/p", 3 * kGiB)}}};
  // What is still in the Trash stays unknown until the held work runs.
  std::vector<std::function<void()>> held;
  // Tasks are stored instead of run, which holds the presence answer back until the test releases
  // it. The vector is declared before this object and the view, so it outlives both.
  TrashPresence later{{}, [&held](std::function<void()> task) { held.push_back(std::move(task)); }};
  ActivityView::Environment env;
  env.putBack = [this](ReclaimJournal& j, const Uuid& e, const std::optional<std::string>& group,
                       ActivityView::PutBackDone done) {
    putBack(j, e, group, std::move(done), center, trash, home, workers);
  };
  env.presence = &later;
  ActivityView view(
      journal, sources, preferences, nullptr, [](BMSection) {}, env);
  // Showing the view and processing events lets pending layout and resize work finish, so the
  // heights read afterwards belong to the new width.
  auto showAt = [&](int width) {
    view.resize(width, 900);
    view.show();
    QCoreApplication::processEvents();
  };
  const int narrow = 420, wide = 900;
  showAt(narrow);
  ASSERT_EQ(view.items().size(), 2u);
  // Row 0 is the reclaim. Its narrow height while the Trash state is unknown is kept for the
  // comparison after the buttons have appeared.
  const int unknown = view.list()->rowRect(0).height();
  expectRowsFitTheirContent(view, "not yet known, narrow");
  // The wide width is measured before the content changes too, so there is an old height at both
  // widths that could wrongly be used again.
  showAt(wide);
  expectRowsFitTheirContent(view, "not yet known, wide");

  // The items are still in the Trash: every chip gets its "Put back" and,
  // narrow, the chips wrap onto more lines.
  while (!held.empty()) {
    // The tasks are moved out before they run, because a task may queue another one and growing
    // the vector during the loop would invalidate its iterators. The outer loop then picks up what
    // was added.
    std::vector<std::function<void()>> tasks = std::move(held);
    held.clear();
    for (auto& task : tasks) task();
  }
  // An answer that is still unknown counts as no, so the wait ends when the entry is known to be
  // in the Trash.
  ASSERT_TRUE(test::waitUntil([&] { return later.stillInTrash(*journal.entry(entry)).value_or(false); }));
  QCoreApplication::processEvents();
  // This width was measured before the buttons came. A height kept from then would be too small
  // for the wrapped chips.
  showAt(narrow);
  expectRowsFitTheirContent(view, "known, narrow");
  EXPECT_GT(view.list()->rowRect(0).height(), unknown) << "the change must make the row taller";
  showAt(wide);
  expectRowsFitTheirContent(view, "known, wide");

  // A Put Back of one group: its chip shows 0 B and the outcome line comes under the row.
  view.startPutBack(entry, std::string("Movies"));
  // The note is set when the run ends, and it adds a line under the row. The rows are then rebuilt
  // and measured at both widths once more.
  ASSERT_TRUE(test::waitUntil([&] { return view.note(entry).has_value(); }));
  view.rebuildNow();
  QCoreApplication::processEvents();
  expectRowsFitTheirContent(view, "with the outcome line, wide");
  showAt(narrow);
  expectRowsFitTheirContent(view, "with the outcome line, narrow");

  // A newer reclaim comes first; the rows below keep their heights.
  reclaimInGroups({"Books"}, 1000);
  view.rebuildNow();
  QCoreApplication::processEvents();
  // The new entry, the earlier one and the growth event. Row indexes have shifted by now, so a
  // height kept by position instead of by row would show up here.
  ASSERT_EQ(view.items().size(), 3u);
  expectRowsFitTheirContent(view, "a newer reclaim above");
}

// A text that fits on one line is as tall at every width it fits, and one
// that no longer fits, or breaks a line of its own, wraps.
TEST(ActivityEventRowTest, TextsAreAsTallAsTheyLayOutAtEveryWidth) {
  // Builds a growth event with just the fields the title needs; the date text is passed to the row
  // separately.
  auto event = [](std::string name, uint64_t bytes) {
    ActivityEvent made;
    made.id = "e";
    made.kind = ActivityEvent::Kind::grew;
    made.name = std::move(name);
    made.bytes = bytes;
    return made;
  };
  // A short pair, a pair long enough to wrap at narrow widths, and a pair with breaks of its own:
  // a newline in the name and U+2028, the Unicode line separator, in the date.
  const std::vector<std::pair<ActivityEvent, QString>> events = {
      {event("Movies", 13314398618), "Today 3:39 AM"},
      {event("A folder with a rather long name that wraps sooner", 2 * kGiB),
       "Yesterday 9:12 PM, and a longer note that wraps too"},
      {event("Two\nlines", 3 * kGiB), "one\u2028two"},
  };
  // One row is reused for all events and widths, so a height left over from an earlier text or
  // width would be caught.
  ActivityEventRow row({});
  for (const auto& [shown, date] : events)
    for (int width = 160; width <= 760; ++width) {
      row.resize(width, 200);
      row.bind({shown, {}, false, date});
      // The label's real height must equal its layout height at its current width, rounded up to a
      // whole pixel. Rounding down could cut off the last line.
      for (BMText* text : {row.titleText(), row.detailText()})
        ASSERT_EQ(text->height(), static_cast<int>(std::ceil(text->heightForLineWidth(text->width()))))
            << text->text().toStdString() << " at row width " << width;
      // The title, a gap of 2 and the detail, but at least 30. With 12 above and below and 1 more,
      // the smallest row is 55; a title of 17 over a detail of 15 gives 34 and a row of 59.
      const int body = std::max(30, row.titleText()->height() + 2 + row.detailText()->height());
      ASSERT_EQ(ActivityEventRow::heightFor({shown, {}, false, date}, width), 12 + body + 12 + 1) << width;
    }
}

// A long entry line is cut in its name, never in "moved to the Trash": at
// every width the size and the end of the sentence show.
TEST(ActivityEntryRowTest, ALongTitleIsCutInItsNameNotItsEnd) {
  ActivityEntryRow::State state;
  state.entry.title = "Findings";
  state.entry.kind = JournalEntry::Kind::findings;
  for (int i = 0; i < 3; ++i) {
    TrashedItem item;
    // The path is far too long for the narrow widths, so the title has to give something up.
    item.originalPath =
        "/home/ann/Projects/a-rather-long-project-name/node_modules/.cache/bundle-" + std::to_string(i) + ".tgz";
    item.trashPath = "/t/" + std::to_string(i);
    item.bytes = 45 * 1000 * 1000;
    state.entry.items.push_back(item);
  }
  state.stillInTrash = true;
  state.home = "/home/ann";
  state.dateText = "Today";
  // Three items of 45,000,000 bytes add up to 135,000,000. The ending is built with the same
  // formatter as the row's, so the test does not depend on how the size is written.
  const QString end = QString::fromStdString(formatByteCount(135 * 1000 * 1000)) + " moved to the Trash";
  ActivityEntryRow row({});
  // From the narrowest the page lays a row out at.
  for (int width = 480; width <= 900; width += 20) {
    row.resize(width, 200);
    row.bind(state);
    // The title label is found by its text among the row's labels. If none matches, the ASSERT
    // below stops before a null pointer is used.
    BMText* title = nullptr;
    for (BMText* text : row.findChildren<BMText*>())
      if (text->text().contains("moved to") || text->text().startsWith("Findings")) title = text;
    ASSERT_TRUE(title) << width;
    EXPECT_TRUE(title->text().endsWith(end)) << title->text().toStdString() << " at " << width;
    // Ending correctly is not enough, since a label can hold the full sentence and still be
    // clipped when painted. The text must also fit its width, with half a pixel allowed for
    // fractional measures.
    EXPECT_LE(title->naturalWidth(), title->width() + 0.5) << title->text().toStdString() << " at " << width;
  }
  // The accessible name keeps the full title, even after a narrow width has shortened the visible
  // one.
  EXPECT_EQ(row.accessibleName(), activityEntryTitle(state.entry, state.home));
}

// While a Put Back of the entry runs, "Put all back" gives way to the
// spinner but each group still in the Trash keeps its own "Put back".
TEST(ActivityEntryRowTest, ABusyEntryKeepsItsChipsPutBackButtons) {
  ActivityEntryRow::State state;
  state.entry.title = "Sweep";
  for (const char* group : {"Sketchpad", "Caches"}) {
    TrashedItem item;
    item.originalPath = std::string("/h/") + group;
    item.trashPath = std::string("/t/") + group;
    item.group = group;
    item.bytes = kGiB;
    state.entry.items.push_back(item);
  }
  state.stillInTrash = true;
  state.dateText = "Today";
  // A new row for each value, so nothing left from the idle state can make the busy one pass.
  for (const bool busy : {false, true}) {
    state.busy = busy;
    ActivityEntryRow row({});
    row.resize(720, 200);
    row.bind(state);
    EXPECT_EQ(row.chipButtons().size(), 2u) << busy;
    // The row is never shown, so isVisible would be false in both cases. isVisibleTo tells whether
    // the button would appear if the row did.
    EXPECT_EQ(row.putAllBackButton()->isVisibleTo(&row), !busy);
  }
}

// The title with its bold runs marked by "**", as a test reads it.
std::string markedTitle(const ActivityEvent& event) {
  QString marked;
  for (const ActivityTitleRun& run : activityEventTitle(event)) marked += run.bold ? "**" + run.text + "**" : run.text;
  return marked.toStdString();
}

TEST(ActivityEventTexts, EachKindIsWorded) {
  test::setLocale("en_US", "UTC");
  const Date jun5{1749124800};  // 2025-06-05 12:00 UTC
  // The flags choose the wording: wentToTrash turns "Tool was removed" into "You moved Tool to the
  // Trash", and matchedByName makes the detail cite the recorded name although an app ID is set.
  auto departed = [](int64_t places, bool trash, bool byName) {
    ActivityEvent e;
    e.kind = ActivityEvent::Kind::departed;
    e.name = "Tool";
    e.bytes = 3 * kGiB / 2;
    e.places = places;
    e.wentToTrash = trash;
    e.matchedByName = byName;
    e.appId = "com.example.tool";
    return e;
  };
  // The title sets what has returned against what was cleaned, 1 GiB of 3 GiB here, and the detail
  // lists the names.
  auto cameBack = [&](int days, std::vector<std::string> names) {
    ActivityEvent e;
    e.kind = ActivityEvent::Kind::cameBack;
    e.cleanedOn = jun5;
    e.bytes = kGiB;
    e.cleanedBytes = 3 * kGiB;
    e.days = days;
    e.names = std::move(names);
    return e;
  };
  // The kind is left at its default, which the title words as growth.
  ActivityEvent grew;
  grew.name = "Label of /home/u/Videos";
  grew.bytes = 3 * kGiB;
  struct Case {
    ActivityEvent event;
    std::string title;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {grew, "Label of /home/u/Videos grew **+3.0 GB**", "Today 3:04\u202fPM · noticed, nothing done"},
      {departed(2, false, false), "Tool was removed — it left **1.5 GB** in 2 places",
       "Today 3:04\u202fPM · matched by app ID com.example.tool"},
      {departed(1, true, false), "You moved Tool to the Trash — it left **1.5 GB** in 1 place",
       "Today 3:04\u202fPM · matched by app ID com.example.tool"},
      {departed(0, false, true), "Tool was removed — it left **1.5 GB** in 0 places",
       "Today 3:04\u202fPM · matched by its recorded name, Tool"},
      {cameBack(2, {"npm cache", "gradle caches"}), "Caches cleaned on Jun 5 came back: **1.0 GB of 3.0 GB** in 2 days",
       "That’s normal for npm cache and gradle caches. Reclaiming them weekly gains little — want us to skip them?"},
      {cameBack(1, {"alpha"}), "Caches cleaned on Jun 5 came back: **1.0 GB of 3.0 GB** in 1 day",
       "That’s normal for alpha. Reclaiming them weekly gains little — want us to skip them?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markedTitle(c.event), c.title);
    EXPECT_EQ(activityEventDetail(c.event, "Today 3:04\u202fPM").toStdString(), c.detail) << c.title;
  }
}

TEST(ActivityEventTexts, NamesStayAsWritten) {
  ActivityEvent app;
  app.kind = ActivityEvent::Kind::departed;
  // The name holds what could be taken for markup or for QString::arg placeholders. Filling a
  // template with the name first and the size afterwards would put the size in place of %1.
  app.name = "**Bold** <b>app</b> %1 %2";
  app.bytes = kGiB;
  app.places = 1;
  // Bold is a flag on each run, not a mark in the text, so asterisks in a name stay plain
  // characters and just the size is bold.
  EXPECT_EQ(
      activityEventTitle(app),
      (std::vector<ActivityTitleRun>{
          {"**Bold** <b>app</b> %1 %2 was removed — it left ", false}, {"1.0 GB", true}, {" in 1 place", false}}));
  app.matchedByName = true;
  EXPECT_EQ(activityEventDetail(app, "Today").toStdString(),
            "Today · matched by its recorded name, **Bold** <b>app</b> %1 %2");
}

TEST(ActivityEventTexts, DateSaysTodayYesterdayOrTheDay) {
  test::setLocale("en_US", "UTC");
  constexpr double kNow = 1750000000;  // 2025-06-15 15:06:40 UTC, a Sunday
  constexpr double kDay = 86400;
  struct Case {
    double ago;
    std::string text;
  };
  // The calendar day decides, not the hours passed: 15 h 6 min 40 s back is exactly midnight and
  // still today, and one second more is yesterday. A negative value lies in the future; one day
  // ahead gets its weekday and date.
  for (const Case& c : std::vector<Case>{{0, "Today 3:06\u202fPM"},
                                         {-3600, "Today 4:06\u202fPM"},  // later today
                                         {15 * 3600 + 6 * 60 + 40, "Today 12:00\u202fAM"},
                                         {15 * 3600 + 6 * 60 + 41, "Yesterday 11:59\u202fPM"},
                                         {2 * kDay, "Fri, Jun 13"},
                                         {-kDay, "Mon, Jun 16"}})
    EXPECT_EQ(ActivityWords::date(Date{kNow - c.ago}, Date{kNow}).toStdString(), c.text) << c.ago;
}

// Every line of an entry (its title, its count and its chips) says what is
// still in the Trash: a row partly put back shows the rest, one all put back
// shows nothing left.
TEST(ActivityEntryTexts, EveryLineSaysWhatIsStillInTheTrash) {
  auto item = [](const char* group, uint64_t bytes, bool restored) {
    TrashedItem made;
    // The size is part of the path, so items of one group with different sizes get different
    // paths.
    made.originalPath = std::string("/h/") + group + std::to_string(bytes);
    made.trashPath = "/t/" + made.originalPath;
    made.group = group;
    made.bytes = bytes;
    made.restored = restored;
    return made;
  };
  const QString gib = QString::fromStdString(formatByteCount(kGiB));
  const QString two = QString::fromStdString(formatByteCount(2 * kGiB));
  const QString three = QString::fromStdString(formatByteCount(3 * kGiB));
  struct Case {
    const char* name;
    std::vector<TrashedItem> items;
    bool stillInTrash;
    QString title, summary;
    std::vector<QString> chips;
  };
  // A restored item drops out of the title and the count, but its chip stays and reads 0 B. An
  // item that is gone without being restored still counts as moved, as in the last case; only the
  // offer to go back disappears.
  for (const Case& c : std::vector<Case>{
           {"in the Trash",
            {item("Sketchpad", kGiB, false), item("Caches", 2 * kGiB, false)},
            true,
            "Sweep · " + three + " moved to the Trash",
            "Today · 2 items · each one can go back to where it was",
            {"Sketchpad " + gib, "Caches " + two}},
           {"one group back",
            {item("Sketchpad", kGiB, true), item("Caches", 2 * kGiB, false)},
            true,
            "Sweep · " + two + " moved to the Trash",
            "Today · 1 item · each one can go back to where it was",
            {"Sketchpad 0 B", "Caches " + two}},
           {"all back",
            {item("Sketchpad", kGiB, true), item("Caches", 2 * kGiB, true)},
            false,
            "Sweep · 0 B moved to the Trash",
            "Today · 0 items",
            {"Sketchpad 0 B", "Caches 0 B"}},
           {"gone from the Trash",
            {item("Caches", 2 * kGiB, false)},
            false,
            "Sweep · " + two + " moved to the Trash",
            "Today · 1 item",
            {"Caches " + two}},
       }) {
    ActivityEntryRow::State state;
    state.entry.title = "Sweep";
    state.entry.items = c.items;
    state.stillInTrash = c.stillInTrash;
    state.dateText = "Today";
    EXPECT_EQ(activityEntryTitle(state.entry), c.title) << c.name;
    EXPECT_EQ(activityEntrySummary(state), c.summary) << c.name;
    EXPECT_EQ(activityEntryChipLabels(state.entry), c.chips) << c.name;
  }
}

// The journal stores ids for titles and groups; a journal written when it
// stored their English reads the same in Activity as one written now.
TEST(ActivityEntryTexts, AJournalOfEnglishTitlesReadsAsOneOfIds) {
  // The old and the new spelling of one entry, with the title line and the chips that both must
  // give.
  struct Case {
    std::string oldTitle, oldGroups[2], title, groups[2];
    QString line;
    std::vector<QString> chips;
  };
  const QString gib = QString::fromStdString(formatByteCount(kGiB));
  const QString two = QString::fromStdString(formatByteCount(2 * kGiB));
  // Where both items have the same group, one chip carries their sum of 2 GiB; different groups
  // give a chip of 1 GiB each.
  const std::vector<Case> cases = {
      {"Sweep",
       {"Developer junk", "AI models you can re-download"},
       "sweep",
       {"developer", "models"},
       "Sweep · " + two + " moved to the Trash",
       {"Developer junk " + gib, "AI models you can re-download " + gib}},
      {"Uninstalled Foo",
       {"Its data", "Its data"},
       "uninstalled:Foo",
       {"itsData", "itsData"},
       "Uninstalled Foo · " + two + " moved to the Trash",
       {"Its data " + two}},
      {"Data of Bar",
       {"Its data", "Its data"},
       "dataOf:Bar",
       {"itsData", "itsData"},
       "Data of Bar · " + two + " moved to the Trash",
       {"Its data " + two}},
      {"Large & old files",
       {"Large & old files", "Large & old files"},
       "largeOld",
       {"largeOld", "largeOld"},
       "Large & old files · /h/a and 1 more · " + two + " moved to the Trash",
       {"Large & old files " + two}},
      {"Suggested by your assistant",
       {"Suggested by your assistant", "Suggested by Codex"},
       "suggestedBy",
       {"suggestedBy", "suggestedBy:Codex"},
       "Suggested by your assistant · /h/a and 1 more · " + two + " moved to the Trash",
       {"Suggested by your assistant " + gib, "Suggested by Codex " + gib}},
  };
  for (const Case& c : cases) {
    // These two titles are written with the kind "findings", the others with "sweep". Their
    // expected lines also name the first path and how many more there are.
    const bool picked = c.title == "largeOld" || c.title == "suggestedBy";
    // Writes a journal file of one entry with the items /h/a and /h/b. Title and groups are the
    // parts that differ between the two files, so any other difference after loading comes from
    // reading them.
    const auto json = [&](const std::string& title, const std::string(&groups)[2]) {
      std::string items;
      for (int i = 0; i < 2; ++i)
        items += std::string(i ? "," : "") + R"({"originalPath":"/h/)" + "ab"[i] + R"(","trashPath":"/t/)" + "ab"[i] +
                 R"(","bytes":)" + std::to_string(kGiB) + R"(,"identityToken":"1:2","group":")" + groups[i] +
                 R"(","restored":false})";
      return R"([{"id":"00000000-0000-4000-8000-000000000001","date":"2027-01-15T07:00:00Z","title":")" + title +
             R"(","kind":")" + (picked ? "findings" : "sweep") + R"(","items":[)" + items + "]}]";
    };
    std::vector<JournalEntry> read;
    for (const std::string& text : {json(c.oldTitle, c.oldGroups), json(c.title, c.groups)}) {
      test::TempTree tree;
      tree.file("journal.json", text);
      // The clock is fixed at 2027-01-15 08:00 UTC, one hour after the entry's date, so the result
      // does not depend on the day the test runs.
      ReclaimJournal journal(tree.path("journal.json"), [] { return Date::fromSeconds(1'800'000'000); });
      journal.load();
      // Stops here if the file was not read as one entry, since front() on an empty list is
      // undefined.
      ASSERT_EQ(journal.entries().size(), 1u) << c.title;
      read.push_back(journal.entries().front());
      EXPECT_EQ(activityEntryTitle(read.back()), c.line) << c.title;
      EXPECT_EQ(activityEntryChipLabels(read.back()), c.chips) << c.title;
    }
    // Equal texts could hide different stored values, so the loaded entries are compared whole:
    // the English titles and groups must have become the ids.
    EXPECT_EQ(read[0], read[1]) << c.title;
  }
}

TEST(ActivityOutcomeLine, CountsBytesAndWhatStayed) {
  struct Case {
    PutBackSummary summary;
    QString line;
  };
  // Reasons belong to the skipped paths by position. They may be left empty, and the line then
  // falls back to one general explanation.
  auto summary = [](int64_t n, uint64_t bytes, std::vector<std::string> skipped, std::vector<PutBackReason> reasons) {
    PutBackSummary s;
    s.restoredCount = n;
    s.restoredBytes = bytes;
    s.skippedPaths = std::move(skipped);
    s.skippedReasons = std::move(reasons);
    return s;
  };
  // Three items are named with their reasons and the rest are counted, so five skipped paths end
  // in "2 more". A system error is shown with the system's text for its errno value. The last case
  // splits three skipped paths into 1 that stayed and 2 that left the Trash, and gives the place
  // where each of those two lies.
  const std::vector<Case> cases = {
      {summary(3, 1610612736, {}, {}),
       "Put back 3 items (" + QString::fromStdString(formatByteCount(1610612736)) + ")."},
      {summary(1200, 0, {}, {}), "Put back 1200 items (0 B)."},
      {summary(0, 0, {"/h/a", "/h/b"}, {}),
       "Put back 0 items (0 B). 2 stayed in the Trash: something now sits where they were, or the Trash was "
       "emptied."},
      {summary(0, 0, {"/h/a", "/h/b", "/h/c", "/h/d", "/h/e"},
               {{PutBackReason::Kind::nameTaken},
                {PutBackReason::Kind::emptied},
                {PutBackReason::Kind::systemError, EXDEV},
                {PutBackReason::Kind::failed},
                {PutBackReason::Kind::failed}}),
       "Put back 0 items (0 B). 5 stayed in the Trash: a \u2014 an item with that name is already there; b \u2014 "
       "it was emptied from the Trash; c \u2014 Invalid cross-device link; 2 more."},
      {summary(0, 0, {"/h/a", "/h/b"},
               {{PutBackReason::Kind::outsideHome}, {PutBackReason::Kind::stopped, 0, "out of memory"}}),
       "Put back 0 items (0 B). 2 stayed in the Trash: a \u2014 its recorded place is outside your home folder, "
       "where Brindlemoor puts nothing back; b \u2014 Put Back stopped: out of memory."},
      // What left the Trash and could not go back is never said to have stayed there.
      {summary(1, 0, {"/h/a", "/h/b", "/h/c"},
               {{PutBackReason::Kind::nameTaken},
                {PutBackReason::Kind::wayBackMoved, EEXIST, "/tmp/out/b"},
                {PutBackReason::Kind::leftElsewhere, 0, "/tmp/out/c"}}),
       "Put back 1 item (0 B). 1 stayed in the Trash: a \u2014 an item with that name is already there. 2 left the "
       "Trash but could not go back: b \u2014 a folder on its way back was moved while it went back, and it could "
       "not return to the Trash (File exists): it lies at /tmp/out/b; c \u2014 an earlier Put Back could not "
       "return it to the Trash: it lies at /tmp/out/c."},
  };
  for (const Case& c : cases) EXPECT_EQ(putBackOutcomeLine(c.summary), c.line);
  // What another program put back first is never said to be put back here.
  PutBackSummary back = summary(1, 0, {}, {});
  // Path list and count are set together here and changed together below, so the summary stays
  // consistent.
  back.alreadyBackPaths = {"/h/x", "/h/y"};
  back.alreadyBackCount = 2;
  EXPECT_EQ(putBackOutcomeLine(back), "Put back 1 item (0 B). 2 were already back.");
  // With nothing restored by this run the "Put back" sentence goes away, and the line says just
  // that the items were already back, in the plural and then in the singular.
  back.restoredCount = 0;
  EXPECT_EQ(putBackOutcomeLine(back), "2 items were already back where they were.");
  back.alreadyBackPaths = {"/h/x"};
  back.alreadyBackCount = 1;
  EXPECT_EQ(putBackOutcomeLine(back), "1 item was already back where it was.");
}

TEST(ActivityEventRowTest, MarkupInAFolderNameShowsAsText) {
  test::setLocale("en_US", "UTC");
  const Date now = Date::now();
  const std::string name = "**Raw** <b>takes</b> [x](y) _z_";
  using Folder = FolderSnapshot::Folder;
  // The same folder in two scans, at 1 GiB and then 3 GiB, so the event comes from the real growth
  // calculation and the name takes the whole way from snapshot to label.
  const std::vector<FolderSnapshot> snapshots = {
      {now.addingSeconds(-3 * 86400), FolderSnapshot::Source::scan, {Folder(name, std::nullopt, "/h/raw", kGiB)}},
      {now.addingSeconds(-3600), FolderSnapshot::Source::scan, {Folder(name, std::nullopt, "/h/raw", 3 * kGiB)}}};
  const std::vector<ActivityEvent> events = ActivityEvent::growthEvents(snapshots, now);
  ASSERT_EQ(events.size(), 1u);

  ActivityEventRow row({});
  row.resize(800, 80);
  row.bind({events[0], {}, false, {}});
  const QString shown = row.titleText()->text();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(name) + " grew ")) << shown.toStdString();
  // The name's own asterisks must stay, but the amount after "grew" is made bold without marks. A
  // "**+" in the text would mean that markup for the bold run had leaked into the label.
  EXPECT_FALSE(shown.contains("**+")) << shown.toStdString();
}

}  // namespace
}  // namespace bm
