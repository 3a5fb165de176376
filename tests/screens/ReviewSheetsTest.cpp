/*
 * Checks the review sheets for duplicates, large and old files and snapshots, along with the bar
 * and the confirmation card they use. Tests mostly set a model or session by hand and then read
 * the text a widget would show, so no real scan result or snapshot is needed. A few lay out or
 * paint widgets and measure positions or pixels. Widgets may catch up with a session only after
 * events have run, so those tests wait for the change before they check it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <set>

#include "disk/qt/LocalSnapshotsModel.h"
#include "fs/ProtectedPlaces.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMBackdrop.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "model/FixtureHome.h"
#include "reviews/DuplicateModel.h"
#include "reviews/LargeOldFinder.h"
#include "reviews/qt/DuplicatesReviewModel.h"
#include "reviews/qt/LargeOldReviewModel.h"
#include "scan/ReviewHomeWalk.h"
#include "scan/ReviewScope.h"
#include "screens/reviews/DuplicateGroupCard.h"
#include "screens/reviews/DuplicatesReview.h"
#include "screens/reviews/LargeOldReview.h"
#include "screens/reviews/ReviewMoveBar.h"
#include "screens/reviews/ReviewNotices.h"
#include "screens/reviews/SnapshotsReview.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

using Stage = VaultReviewSession::Stage;

// Builds one file of a group. The names in shared are others that use the same disk space; left
// empty, the copy counts as holding its bytes alone.
DuplicateFile copy(std::string path, uint64_t bytes, std::vector<std::string> shared = {}) {
  DuplicateFile file;
  file.path = std::move(path);
  file.physicalBytes = bytes;
  file.sharedWith = std::move(shared);
  return file;
}

// Wraps groups in a report. The defaults describe a run that finished in time and ignored no
// reflinked copies, so a test names just what departs from that.
DuplicateReport report(std::vector<DuplicateGroup> groups, int64_t clones = 0, bool truncated = false,
                       uint64_t unconfirmed = 0) {
  DuplicateReport made;
  made.groups = std::move(groups);
  made.cloneCopiesIgnored = clones;
  made.truncated = truncated;
  made.unconfirmedBytes = unconfirmed;
  return made;
}

// 3.2 × 1,073,741,824 is 3,435,973,836.8, rounded up to a whole byte. One such copy reads "3.2 GB"
// and two read "6.4 GB".
constexpr uint64_t kGB32 = 3'435'973'837;  // 3.2 GB

// Sends the key straight to the widget, so neither focus nor an active window is needed. sendEvent
// returns after the event has been handled, which lets the caller check the outcome on its next
// line.
void pressEscape(QWidget* widget) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

TEST(DuplicatesReviewTest, HeadlineScopeNotesAndProgressFollowTheModel) {
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::fixtureHomePaths()), workers};
  // The scope holds the folder looked in and the home. When the two are equal the sheet gives the
  // long sentence with its exceptions; for any folder elsewhere it gives the path, as the second
  // scope shows.
  model.setScope({"/home/u", "/home/u"});
  int closed = 0;
  DuplicatesReview sheet(model, [&] { ++closed; });
  EXPECT_EQ(sheet.headlineText(), "No exact copies found.");
  EXPECT_EQ(sheet.scopeText(),
            "Looked in your home folder, except key stores, backup folders, mail and browser profiles, Nextcloud and "
            "OneDrive, version-control folders such as .git, tool folders (.build, .venv, node_modules, "
            "site-packages) and the hidden folders that hold app data, caches and the Trash.");
  model.setScope({"/elsewhere/Pictures", "/home/u"});
  EXPECT_EQ(sheet.scopeText(), "Looked in /elsewhere/Pictures.");

  // The kept file is 1 byte and its copy 3.2 GB, sizes no real duplicates would have. That way the
  // headline shows whether the kept file was wrongly counted in place of the extra one.
  model.setReport(report({{"a", 1, {copy("/h/a", 1), copy("/h/b", kGB32)}, "/h/a"}}, 1, true));
  EXPECT_EQ(sheet.headlineText(), "3.2 GB in 1 extra copy");
  // The report is already marked as truncated and has an ignored clone, yet the notes wait for the
  // done phase, since they describe a run that has ended.
  EXPECT_TRUE(sheet.resultNotes().empty());  // not done yet
  model.setPhase(ReviewPhase::done());
  const std::vector<QString> notes = sheet.resultNotes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_TRUE(notes[0].startsWith("1 more copy is a reflinked copy."));
  EXPECT_EQ(notes[1], "Stopped at the time limit — these groups are confirmed.");
  // Five mebibytes left unconfirmed add a sentence to the time limit note and do not make a note
  // of their own. The 1234 clones check both the plural and the thousands separator.
  model.setReport(report({{"a", 1, {copy("/h/a", 1), copy("/h/b", kGB32), copy("/h/c", kGB32)}, "/h/a"}}, 1234, true,
                         5 * 1024 * 1024));
  EXPECT_EQ(sheet.headlineText(), "6.4 GB in 2 extra copies");
  EXPECT_TRUE(sheet.resultNotes()[0].startsWith("1,234 more copies are reflinked copies."));
  EXPECT_TRUE(sheet.resultNotes()[1].endsWith(
      " Up to 5.0 MB of possible copies couldn’t be compared byte for byte in time, so they aren’t listed."));

  // Running again without any progress gives the plain "Looking…". Walk progress then replaces it,
  // and compare progress takes over from the walk, although the walk's last figures were never
  // cleared here.
  model.setPhase(ReviewPhase::running());
  EXPECT_EQ(sheet.progressText(), "Looking…");
  model.setWalkProgress(ReviewProgress{ReviewProgress::Stage::walking, 1, {}, 0});
  EXPECT_EQ(sheet.progressText(), "Reading your folders — 1 item so far.");
  model.setWalkProgress(ReviewProgress{ReviewProgress::Stage::walking, 999, {}, 0});
  EXPECT_EQ(sheet.progressText(), "Reading your folders — 999 items so far.");
  model.setCompareProgress(ReviewProgress{ReviewProgress::Stage::comparing, 1, {}, 0});
  EXPECT_EQ(sheet.progressText(), "Comparing contents — 1 file so far.");
  model.setCompareProgress(ReviewProgress{ReviewProgress::Stage::comparing, 12345, {}, 0});
  EXPECT_EQ(sheet.progressText(), "Comparing contents — 12,345 files so far.");

  pressEscape(&sheet);
  EXPECT_EQ(closed, 1);
  // At the confirming stage Escape must not close the sheet, so the count stays at 1.
  model.session().setStage(Stage::confirming);
  pressEscape(&sheet);
  EXPECT_EQ(closed, 1);
  // The sheet has to be shown first, since hiding a widget that was never visible sends it no hide
  // event. Afterwards the session is back at browsing, so a sheet opened again does not start on
  // an old confirmation.
  sheet.show();
  sheet.hide();
  EXPECT_EQ(model.session().stage(), Stage::browsing);
}

// Both reviews read one walk of the home, and each sheet names every place
// its review left out: over a fixture home with a file in each such place,
// a file the review does not list lies where its sentence says it did not
// look; one it lists lies nowhere the sentence names.
TEST(ReviewScopeTextTest, EachSheetNamesWhereItsReviewDidNotLook) {
  test::TempTree tree;
  const std::string home = tree.dir("home");
  struct Place {
    const char* file;
    const char* duplicatesSays;  // what names it on the duplicates sheet; null: it is listed
    const char* largeOldSays;    // the same on the large-old sheet
  };
  // The last four places differ between the sheets: the duplicates review leaves out browser and
  // mail profiles and synced folders, while the large-old review lists files there. The first two
  // are ordinary folders that both must list, among them one called build, which is not in the set
  // of skipped names.
  const Place places[] = {
      {"Pictures/trip/a.bin", nullptr, nullptr},
      {"Projects/app/build/a.bin", nullptr, nullptr},
      {".local/share/SomeApp/a.bin", "hidden folders", "hidden folders"},
      // A cache no catalogue entry knows: the Sweep leaves it too, and the
      // note says where it shows.
      {".cache/unknown-app/a.bin", "hidden folders", "the Space Map shows the rest"},
      {".local/share/Trash/files/a.bin", "the Trash", "the Trash"},
      {".ssh/a.bin", "key stores", "key stores"},
      {"Documents/backup/a.bin", "backup folders", "backup folders"},
      {"snap/firefox/common/.mozilla/firefox/ab.default/a.bin", "mail and browser profiles", nullptr},
      {"snap/thunderbird/common/.thunderbird/cd.default/a.bin", "mail and browser profiles", nullptr},
      {"Nextcloud/Shared/a.bin", "Nextcloud", nullptr},
      {"OneDrive/a.bin", "OneDrive", nullptr},
  };
  // Each file has the same size, so size cannot be what separates a listed file from an unlisted
  // one; just its place can.
  for (const Place& place : places) tree.sizedFile("home/" + std::string(place.file), 2 * 1024 * 1024);
  // The folders the walk never enters wherever they lie, each inside a
  // project of its own: a version-control folder by its kind, a tool's by
  // its name.
  std::vector<std::pair<std::string, std::string>> skipped;  // file, what names it on both sheets
  for (const std::string_view marker : versionControlMarkersInOrder)
    skipped.emplace_back(std::string(marker), "version-control folders");
  // A tool folder has to appear in the sentence under its own name, so adding a default name
  // without adding it to the sheets' text fails this test.
  for (const std::string& name : ReviewScope::defaultSkippedNames()) skipped.emplace_back(name, name);
  // The first marker ends up as Code/p0/<marker>/a.bin, the next under p1, and so on. With a
  // project for each, one marker cannot be the reason that another one's file is left out.
  for (size_t i = 0; i < skipped.size(); ++i)
    skipped[i].first = "Code/p" + std::to_string(i) + "/" + skipped[i].first + "/a.bin";
  for (const auto& [file, says] : skipped) tree.sizedFile("home/" + file, 2 * 1024 * 1024);
  const ReviewHomeWalk walk = ReviewHomeWalk::make(home, 60, {}, {});
  // A walk cut short would miss files for lack of time, and the checks below would take those for
  // places left out on purpose.
  ASSERT_FALSE(walk.result.truncated);
  std::set<std::string> duplicates;
  for (const ReviewCandidate& candidate : DuplicateCandidates::fromHomeWalk(walk, home + "/.config").walk.candidates)
    duplicates.insert(candidate.path);
  LargeOldOptions options;
  // Size and age are taken out of play: one byte is large enough, and now is moved 2 × 365 days
  // ahead so that files written a moment ago count as old. What remains to decide is the place.
  options.minimumBytes = 1;
  options.now = Date::fromSeconds(Date::now().secondsSince1970 + 2 * 31'536'000.0);  // every file is old by then
  std::set<std::string> largeOld;
  for (const LargeOldItem& item :
       LargeOldFinder::findInWalk(*test::pathsOf(home), walk, DistributionMode::direct, options, {}, {}).items)
    largeOld.insert(item.path);

  // The sheets are asked for their text alone. This model gets a scope but no report, since the
  // candidates were already gathered from the walk above.
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::fixtureHomePaths()), workers};
  model.setScope({home, home});
  const DuplicatesReview sheet(model);
  const QString duplicatesLine = sheet.scopeText();
  const QString largeOldLine = LargeOldReview::scopeText();
  // One walk, one sentence: the large-old sheet's is the duplicates sheet's
  // without what only the duplicates review leaves out.
  EXPECT_TRUE(largeOldLine.startsWith(
      "Looked in your home folder, except key stores, backup folders, version-control folders such as .git, tool "
      "folders (.build, .venv, node_modules, site-packages) and the hidden folders that hold app data, caches and "
      "the Trash. "))
      << largeOldLine.toStdString();
  // The Sweep takes the caches its catalogue knows, not every cache.
  EXPECT_FALSE(largeOldLine.contains("including those in hidden folders"));
  for (const Place& place : places) {
    SCOPED_TRACE(place.file);
    const std::string path = home + "/" + place.file;
    // The comparison works both ways: a file must be missing exactly when the table names a phrase
    // for it. A place that is newly skipped without a phrase fails here, and so does one that is
    // named but still searched.
    EXPECT_EQ(duplicates.count(path) == 0, place.duplicatesSays != nullptr);
    EXPECT_EQ(largeOld.count(path) == 0, place.largeOldSays != nullptr);
    if (place.duplicatesSays) {
      EXPECT_TRUE(duplicatesLine.contains(place.duplicatesSays));
    }
    if (place.largeOldSays) {
      EXPECT_TRUE(largeOldLine.contains(place.largeOldSays));
    }
  }
  // These folders are skipped by the shared walk, so their files must be missing from both
  // reviews, and both sentences have to account for them.
  for (const auto& [file, says] : skipped) {
    SCOPED_TRACE(file);
    const std::string path = home + "/" + file;
    EXPECT_EQ(duplicates.count(path), 0u);
    EXPECT_EQ(largeOld.count(path), 0u);
    EXPECT_TRUE(duplicatesLine.contains(QString::fromStdString(says)));
    EXPECT_TRUE(largeOldLine.contains(QString::fromStdString(says)));
  }
}

// The home's scope line is whole on the duplicates sheet at its smallest
// size, beside its "Choose folder…" action.
TEST(ReviewScopeTextTest, TheDuplicatesScopeLineIsWholeAtTheSmallestSheet) {
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::fixtureHomePaths()), workers};
  model.setScope({"/home/u", "/home/u"});
  DuplicatesReview sheet(model);
  sheet.resize(760, 560);
  // Rendering lays the sheet out at this size. Before that, the label's width would not be the one
  // it has on screen, and the wrapping measured below would mean nothing.
  test::renderWidget(sheet);
  const QString scope = sheet.scopeText();
  // The label is found by its text, so the test does not depend on where it sits in the sheet. If
  // no label shows the scope sentence, the pointer stays null and the assertion stops the test.
  const BMText* line = nullptr;
  for (const BMText* text : sheet.findChildren<BMText*>())
    if (text->text() == scope) line = text;
  ASSERT_TRUE(line);
  const QStringList shown = line->visibleLines(line->width());
  // The lines as wrapped at the label's real width are joined again with spaces. A line that was
  // cut or shortened would make the result differ from the full sentence; the failure message
  // shows where the breaks fell.
  EXPECT_EQ(shown.join(' '), scope) << shown.join('|').toStdString();
}

// Done in the header takes no clicks while the sheet may not close, also
// before the sheet has caught up with the stage.
TEST(DuplicatesReviewTest, HeaderDoneIsDisabledWhileTheSheetMayNotClose) {
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::fixtureHomePaths()), workers};
  int closed = 0;
  DuplicatesReview sheet(model, [&] { ++closed; });
  BMButton* done = sheet.findChild<ReviewHeader*>()->doneButton();
  EXPECT_TRUE(done->isEnabled());
  model.session().setStage(Stage::confirming);
  // This click comes right after the stage change, when the button may still be enabled. The
  // callback must stay uncalled then too, so the sheet has to check the stage itself and cannot
  // rely on the button's look.
  done->click();
  EXPECT_EQ(closed, 0);
  // The button follows the session with a delay, so the test lets events run until it is disabled.
  // The same wait is needed on the way back to browsing before a click can count.
  ASSERT_TRUE(test::waitUntil([&] { return !done->isEnabled(); }));
  done->click();
  EXPECT_EQ(closed, 0);
  model.session().setStage(Stage::browsing);
  ASSERT_TRUE(test::waitUntil([&] { return done->isEnabled(); }));
  done->click();
  EXPECT_EQ(closed, 1);
}

// Each record a review's run hands up is worded once, here; the bar shows
// the words of the notice it holds.
TEST(ReviewNoticesTest, EachRecordIsWorded) {
  using Plan = VaultReviewSession::NothingToMove;
  const Refusal personal(ProtectionReason::personalPlace);
  const QString byHand = " Open them in Files and decide by hand.";
  // An empty list of reasons reads the same as personal data. A changed file outranks any reason:
  // personal with a change count of 1 gives the "changed" sentence. Three refusals in the fifth
  // case give just two sentences, as repeats are dropped. Once personal data is mixed with another
  // reason, its wording turns neutral so that it does not speak for the rest.
  const struct {
    Plan plan;
    QString text;
  } cases[] = {
      {{{personal}, 0}, "Brindlemoor won't move those — they sit with your personal data." + byHand},
      {{{}, 0}, "Brindlemoor won't move those — they sit with your personal data." + byHand},
      {{{personal}, 1}, "That changed since Brindlemoor looked, so it wasn't moved. Look again to compare it afresh."},
      {{{}, 0, 1}, "One copy of each file always stays, so that wasn't moved."},
      // Other reasons are named, each sentence once, never called personal data.
      {{{VersionControl::git, RefusalKind::systemPath, RefusalKind::outsideGrantedScope}, 0},
       "Brindlemoor won't move those: Outside what Brindlemoor may move; Inside a Git project." + byHand},
      {{{VersionControl::mercurial}, 0}, "Brindlemoor won't move those: Inside a Mercurial project." + byHand},
      {{{personal, RefusalKind::multiplyLinked}, 0},
       "Brindlemoor won't move those: In a folder where Brindlemoor moves nothing picked by hand; Has other names on "
       "this disk "
       "(hard links)." +
           byHand},
  };
  for (const auto& c : cases) EXPECT_EQ(nothingToMoveText(c.plan), c.text);

  // Sets just the refused and changed counts and leaves the rest at their defaults, so each
  // sentence can be checked alone and then both together, with the refused ones first.
  const auto leftOut = [](int64_t refused, int64_t changed) {
    VaultReviewSession::Confirmation confirmation;
    confirmation.refused = refused;
    confirmation.changed = changed;
    return leftOutText(confirmation);
  };
  // Nothing left out gives no text at all, not an empty string, so a caller can tell whether there
  // is a line to show.
  EXPECT_EQ(leftOut(0, 0), std::nullopt);
  EXPECT_EQ(leftOut(1, 2),
            "1 more is protected, so it was left out — open it in Files to decide. 2 changed since "
            "Brindlemoor looked and were left out.");
  EXPECT_EQ(leftOut(3, 0), "3 more are protected, so they were left out — open them in Files to decide.");
  EXPECT_EQ(leftOut(0, 1), "1 changed since Brindlemoor looked and was left out.");
  VaultReviewSession::Confirmation copies;
  copies.keptCopies = 1;
  EXPECT_EQ(leftOutText(copies), "1 stays, so that one copy of its file stays.");
  copies.keptCopies = 2;
  EXPECT_EQ(leftOutText(copies), "2 stay, so that one copy of each file stays.");

  // The bar takes its words from the session's notice, which may be a record or ready text. A
  // record goes through the same wording as above, hence the comparison with the table's third
  // case; plain text is shown as it stands.
  VaultReviewSession session;
  ReviewMoveBar bar(session, {});
  session.setNotice(Plan{{personal}, 1});
  EXPECT_EQ(bar.noteText(), cases[2].text);
  session.setNotice(QString("2 stayed in place — /h/a: busy"));
  EXPECT_EQ(bar.noteText(), "2 stayed in place — /h/a: busy");
}

// The subline sits 2 points under the headline; the work bar and its own
// space come between them only while the vault checks or moves.
TEST(ReviewMoveBarTest, SublineFollowsTheHeadlineUnlessTheWorkBarShows) {
  VaultReviewSession session;
  ReviewMoveBar bar(session, {});
  bar.resize(760, 94);
  bar.show();
  // Measures from the bottom edge of the status line to the top edge of the note, both in the
  // bar's coordinates. The bar is refreshed and its layout activated by hand, so the positions are
  // current without waiting for events. If either label is missing the result is -1, which matches
  // no expected gap.
  const auto gap = [&] {
    bar.refresh();
    bar.layout()->activate();
    const BMText* status = nullptr;
    const BMText* note = nullptr;
    for (const BMText* text : bar.findChildren<BMText*>()) {
      if (text->text() == bar.statusText()) status = text;
      if (text->text() == bar.noteText()) note = text;
    }
    EXPECT_TRUE(status && note);
    return status && note ? note->mapTo(&bar, QPoint(0, 0)).y() - status->mapTo(&bar, QPoint(0, status->height())).y()
                          : -1;
  };
  EXPECT_EQ(gap(), 2);
  session.setStage(Stage::planning);
  // The work bar and its spacing add 14 points to the usual 2, giving 16. At the done stage they
  // have to give that space back, which the last check covers.
  EXPECT_EQ(gap(), 2 + 4 + 4 + 4 + 2);
  session.setStage(Stage::done);
  EXPECT_EQ(gap(), 2);
}

TEST(DuplicatesReviewTest, RowNotesFollowTheTicks) {
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::fixtureHomePaths()), workers};
  // One group holds the kept copy, two plain copies and one that shares its space with another
  // name. Deleting the last would free nothing, so it gets a note of its own and is left out of
  // the extra bytes.
  const DuplicateGroup group{
      "g", 1, {copy("/h/keep", 10), copy("/h/b", 10), copy("/h/c", 10), copy("/h/d", 10, {"/h/e"})}, "/h/keep"};
  model.setReport(report({group}));
  auto note = [&](size_t i) { return DuplicateCopyRow::noteText(model, group, group.files[i]); };
  EXPECT_EQ(note(0), "Oldest copy in your own folders");
  EXPECT_EQ(note(1), "");
  EXPECT_EQ(note(3), "Shares its space with 1 other name (a clone or hard link) — nothing to free here");
  // Both plain copies are ticked to show that the kept copy's note stays the same, whatever is
  // chosen around it.
  model.session().toggle("/h/b");
  model.session().toggle("/h/c");
  EXPECT_EQ(note(0), "Oldest copy in your own folders");
  // All four copies are counted, but the extra bytes are 2 × 10 = 20: the kept copy stays and the
  // shared one has nothing to free. As two copies can go, the line that explains why nothing can
  // is empty.
  EXPECT_EQ(DuplicateGroupCard::trailingText(group), "4 copies · 10 B each · 20 B extra");
  EXPECT_EQ(DuplicateGroupCard::whyNothingCanGo(group), "");

  // A keep a menu entry starts, beside a copy the vault holds back.
  DuplicateGroup started{
      "s", 1, {copy("/h/Apps/t.AppImage", 10), copy("/h/Downloads/t.AppImage", 10)}, "/h/Apps/t.AppImage"};
  // Being started by a menu entry outranks being the oldest copy, so the row's note changes even
  // though the file is still the suggested keep.
  started.files[0].startedBy = ProgramUse{ProgramUse::Kind::menuEntry, "Tool"};
  started.files[1].mayMove = false;
  model.setReport(report({started}));
  EXPECT_EQ(DuplicateCopyRow::noteText(model, started, started.files[0]),
            "The menu entry “Tool” starts this copy, so it stays");
  // The extra copy counts in the card's extra bytes though it may not move;
  // the note under the card says why nothing goes.
  EXPECT_EQ(DuplicateGroupCard::trailingText(started), "2 copies · 10 B each · 10 B extra");
  EXPECT_EQ(DuplicateGroupCard::whyNothingCanGo(started),
            "The copy the menu entry “Tool” starts stays, and none of the others can go.");
  // Once the kept copy may not move either, the sentence no longer mentions the menu entry,
  // because every copy is held back and not just the others.
  started.files[0].mayMove = false;
  EXPECT_EQ(DuplicateGroupCard::whyNothingCanGo(started),
            "Brindlemoor moves none of these copies, so nothing here can go.");
}

// A copy the Sweep takes as an installer already used is told so, under
// the copy and under the card, and is not shown as one this review
// shields, though the vault holds it back here.
TEST(DuplicatesReviewTest, AnInstallerTheSweepTakesIsSaidSoNotShielded) {
  const ProgramUse menu{ProgramUse::Kind::menuEntry, "Tool"};
  // Builds a group with one kept copy and one further file for each entry in others. An entry with
  // a name marks an installer already used for that app; an empty one is a copy that is simply
  // held back. Neither kind may move in this review, so the wording depends on the installer mark
  // alone. The index in the path keeps the files distinct.
  auto made = [&](bool keepStarted, bool keepMayMove, std::vector<std::optional<std::string>> others) {
    DuplicateGroup group{"s", 1, {copy("/h/Apps/t.AppImage", 10)}, "/h/Apps/t.AppImage"};
    if (keepStarted) group.files[0].startedBy = menu;
    group.files[0].mayMove = keepMayMove;
    for (size_t i = 0; i < others.size(); ++i) {
      DuplicateFile other = copy("/h/Downloads/t" + std::to_string(i) + ".AppImage", 10);
      other.mayMove = false;
      other.usedInstallerOf = others[i];
      group.files.push_back(other);
    }
    return group;
  };
  struct Case {
    const char* what;
    DuplicateGroup group;
    const char* why;
  };
  // Installers alone join the sentence with "and", in singular or plural by their number. As soon
  // as one other copy is held back, the two kinds are told apart. Without a menu entry for the
  // kept file, the opening becomes "One copy always stays".
  const Case cases[] = {
      {"the app a menu entry starts, and its installer", made(true, true, {"Tool"}),
       "The copy the menu entry “Tool” starts stays, and the Sweep moves the other as an installer already used."},
      {"two installers", made(true, true, {"Tool", "Tool"}),
       "The copy the menu entry “Tool” starts stays, and the Sweep moves the others as installers already used."},
      {"an installer and a copy held back", made(true, true, {"Tool", std::nullopt}),
       "The copy the menu entry “Tool” starts stays; the Sweep moves the installers already used, and none of the "
       "others can go."},
      {"a keep held back too, and an installer", made(false, false, {"Tool"}),
       "One copy always stays, and the Sweep moves the other as an installer already used."},
      {"no installer: as before", made(true, true, {std::nullopt}),
       "The copy the menu entry “Tool” starts stays, and none of the others can go."},
  };
  for (const Case& c : cases) EXPECT_EQ(DuplicateGroupCard::whyNothingCanGo(c.group), c.why) << c.what;

  // Through the model: the vault holds the installer back, the Sweep takes it.
  WorkerPool workers;
  DuplicatesReviewModel model{vaultReviewProtection(test::fixtureHomePaths()), workers};
  const std::string app = "/h/Apps/t.AppImage", installer = "/h/Downloads/t.AppImage";
  // The report arrives with the installer first and suggested as the keep. The later setters make
  // the model settle the group anew: the app a menu entry starts becomes the keep and moves to the
  // front, which leaves the installer at index 1.
  model.setReport(report({{"s", 1, {copy(installer, 10), copy(app, 10)}, installer}}));
  model.setProtection({{installer, Refusal(ProtectionReason::personalPlace)}});
  model.setPrograms({{app, menu}});
  model.setUsedInstallers({{installer, "Tool"}});
  ASSERT_TRUE(model.report());
  // The group is copied out of the report, so the checks and the card below work on one fixed
  // state.
  const DuplicateGroup settled = model.report()->groups.front();
  EXPECT_EQ(settled.suggestedKeep, app);
  ASSERT_EQ(settled.files.size(), 2u);
  EXPECT_EQ(settled.files[1].usedInstallerOf, "Tool");
  // The installer cannot be ticked here, and its note says that the Sweep moves it. Without that
  // note a row that takes no tick would give no reason.
  EXPECT_FALSE(model.canSelect(settled.files[1], settled));
  EXPECT_EQ(DuplicateCopyRow::noteText(model, settled, settled.files[1]),
            "Tool is installed — the Sweep moves this installer");
  DuplicateGroupCard card(model, settled);
  // The model did receive a refusal for the installer, so a Protected pill would be expected by
  // rights. It has to stay away, since the file does go, just through the Sweep.
  EXPECT_TRUE(card.findChildren<ReviewProtectedPill*>().empty());
  bool noted = false;
  for (BMText* text : card.findChildren<BMText*>())
    noted = noted || text->text() == "Tool is installed — the Sweep moves this installer";
  EXPECT_TRUE(noted);
}

// Every item carries the same date, so the tests can tell items apart by size, kind and kind of
// evidence without their wording depending on age.
LargeOldItem item(std::string path, uint64_t bytes, LargeOldKind kind, LastUseEvidence::Kind evidence) {
  return LargeOldItem{std::move(path), bytes, kind, false, {evidence, Date::fromSeconds(1'700'000'000)}, 1, 2};
}

TEST(LargeOldReviewTest, TheShieldNoteCountsEveryRefusalAndNamesOnlyTrueReasons) {
  WorkerPool workers;
  LargeOldReviewModel model{test::pathsOf("/h"), vaultReviewProtection(test::pathsOf("/h")), workers};
  LargeOldReview sheet(model, [] {});
  EXPECT_EQ(sheet.headlineText(), "Nothing large has gone unopened for a year.");
  EXPECT_TRUE(sheet.notes().empty());
  LargeOldReport found;
  // The sizes add up to 100 + 50 + 50 = 200, the figure in the headline further down. Only the
  // first item's date rests on file times alone, so the note about approximate dates counts 1.
  found.items = {item("/h/a.mov", 100, LargeOldKind::video, LastUseEvidence::Kind::fileTimesOnly),
                 item("/h/b.iso", 50, LargeOldKind::diskImage, LastUseEvidence::Kind::opened),
                 item("/h/c.zip", 50, LargeOldKind::archive, LastUseEvidence::Kind::opened)};
  found.truncated = true;
  found.scannedCount = 12345;
  model.setReport(found);
  // Each call to setProtection replaces the refusals given before, and the notes are read anew
  // after it. The notes come in a fixed order: dates, time limit, then what stays in place.
  model.setProtection({{"/h/b.iso", RefusalKind::gitWorkingTree}});
  auto notes = sheet.notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_TRUE(notes[0].second.startsWith("1 date comes from the file system,"));
  EXPECT_TRUE(notes[0].second.endsWith("so treat it as approximate."));
  EXPECT_EQ(notes[1].second, "Stopped at the time limit after 12,345 items — these are the ones found so far.");
  // Not in one of the user's folders: the note names no place.
  EXPECT_EQ(notes[2].second,
            "1 of these stays where it is: Brindlemoor won’t move it — point at its Protected pill to see why. Open it "
            "in Files to decide.");
  // Both refusals are for personal places, so the note may name the user's folders. One other
  // reason among them, as in the next step, makes that untrue for the whole count, and the note
  // falls back to the general wording while still counting 2.
  model.setProtection(
      {{"/h/b.iso", Refusal(ProtectionReason::personalPlace)}, {"/h/c.zip", Refusal(ProtectionReason::personalPlace)}});
  notes = sheet.notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_TRUE(notes[2].second.startsWith("2 of these sit in Downloads, Documents, Videos"));
  EXPECT_TRUE(notes[2].second.endsWith("Open them in Files to decide."));
  model.setProtection(
      {{"/h/b.iso", Refusal(ProtectionReason::personalPlace)}, {"/h/c.zip", RefusalKind::gitWorkingTree}});
  notes = sheet.notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[2].second,
            "2 of these stay where they are: Brindlemoor won’t move them — point at each Protected pill to see why. "
            "Open them in Files to decide.");
  EXPECT_EQ(sheet.headlineText(), "200 B in files you haven’t opened in a year");
  EXPECT_TRUE(LargeOldReview::evidenceText({LastUseEvidence::Kind::fileTimesOnly, Date::fromSeconds(1'700'000'000)})
                  .startsWith("Last read ≈ "));
  EXPECT_TRUE(LargeOldReview::evidenceText({LastUseEvidence::Kind::notOpenedSince, Date::fromSeconds(1'700'000'000)})
                  .startsWith("Not opened since "));
  // The kind stays the same and only the package flag changes, which shows that the flag is enough
  // to replace the plain document symbol.
  LargeOldItem package = item("/h/Thing.bundle", 1, LargeOldKind::other, LastUseEvidence::Kind::opened);
  EXPECT_STREQ(LargeOldRow::kindSymbol(package), "doc");
  package.isPackage = true;
  EXPECT_STREQ(LargeOldRow::kindSymbol(package), "shippingbox");
}

// The sheets below start no listing or deletion: no work ever runs.
const BMJob::Runner noWorkers = [](std::function<void()>) {};

// Takes the place of the real snapshot command. It runs nothing on the system and gives back an
// empty result at once, so the tests need neither snapper nor its permissions.
class FixedRunner final : public SnapshotCommandRunner {
 public:
  bool available = true;
  bool isAvailable() const override { return available; }
  SnapshotCommandResult run(const std::vector<std::string>&, const std::stop_token& = {}) override { return {}; }
};

// Snapshots made here differ in their number alone, which is also the key that selections use. The
// date is left empty.
LocalSnapshot snapshot(const std::string& number) {
  return LocalSnapshot{number, "timeline", "timeline", std::nullopt, {}};
}

// What the sheet says for each answer of the system: a refusal says what
// Linux said and what to do; Timeshift's snapshots are only pointed at.
TEST(SnapshotsReviewTest, EachListingStateSaysWhatItIsAndWhatToDo) {
  const QString help =
      "snapper lets only the users and groups in its ALLOW_USERS and ALLOW_GROUPS settings see and delete "
      "snapshots. Ask an administrator to add you there, or manage them as root with snapper or your "
      "system's snapshot tool.";
  struct Case {
    const char* name;
    LocalSnapshotListing listing;
    bool timeshift;
    QString count;
    std::vector<QString> notes;
  };
  // The advice about permissions goes with a refusal only: an exit with status 3 names the status
  // and adds nothing, as asking an administrator might not help. A failed listing still counts as
  // no snapshots, so the count line and the notes have to be read together.
  const Case cases[] = {
      {"refused",
       LocalSnapshotListing::failed(SnapperFailure::saying("No permissions.")),
       false,
       "No local snapshots right now.",
       {"Couldn’t list snapshots — Linux said: No permissions.", help}},
      {"broken",
       LocalSnapshotListing::failed({SnapperFailure::Kind::exitStatus, "", 3}),
       false,
       "No local snapshots right now.",
       {"Couldn’t list snapshots — snapper exited with status 3"}},
      {"timeshift",
       LocalSnapshotListing::unavailable(),
       true,
       "Timeshift manages these snapshots",
       {"Brindlemoor can’t list or delete them: open Timeshift to see them, or to delete the ones you no longer "
        "need."}},
      {"listed",
       LocalSnapshotListing::listed({snapshot("2")}),
       false,
       "1 snapper snapshot",
       {"snapper tells the space a snapshot holds only where its quota groups are set up, so not every size is "
        "shown."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkCenter center;
    LocalSnapshotsModel model(std::make_shared<FixedRunner>(), center, noWorkers);
    // The answer is handed to the model directly, which skips the command. The sheet is built
    // afterwards, so it shows this state from the start.
    model.applyListing(c.listing, c.timeshift);
    SnapshotsReview sheet(model, [] {});
    EXPECT_EQ(sheet.countLine(), c.count);
    std::vector<QString> notes;
    for (const auto& note : sheet.notes()) notes.push_back(note.second);
    EXPECT_EQ(notes, c.notes);
    // snapper keeps a snapshot taken without a cleanup rule for good: the
    // sheet never says they all go on their own.
    EXPECT_EQ(sheet.explanation(),
              c.timeshift ? "Copies of the system Timeshift keeps. Only root can read them."
                          : "Copies of the system snapper keeps on this disk, taken on a timer and around updates. Its "
                            "cleanup rules remove old ones on their own; a snapshot with no cleanup rule stays until "
                            "it is deleted.");
    // There is one row for each listed snapshot, and the bar with the delete button exists only
    // when there is something to choose.
    EXPECT_EQ(sheet.findChildren<SnapshotRow*>().size(), c.listing.snapshots.size());
    EXPECT_EQ(sheet.findChildren<SnapshotsBar*>().empty(), c.listing.snapshots.empty());
  }
}

TEST(SnapshotsReviewTest, TheBarCountsListedTicksOnly) {
  auto runner = std::make_shared<FixedRunner>();
  WorkCenter center;
  LocalSnapshotsModel model(runner, center, noWorkers);
  model.setSnapshots({snapshot("3"), snapshot("2"), snapshot("1")});
  SnapshotsReview sheet(model, [] {});
  EXPECT_EQ(sheet.countLine(), "3 snapper snapshots");
  SnapshotsBar bar(model);
  EXPECT_EQ(bar.deleteTitle(), "Delete…");
  EXPECT_EQ(bar.summaryLine(), "Nothing selected");
  model.session().toggle("2");
  EXPECT_EQ(bar.deleteTitle(), "Delete 1 snapshot…");
  model.session().toggle("1");
  EXPECT_EQ(bar.deleteTitle(), "Delete 2 snapshots…");
  EXPECT_EQ(bar.summaryLine(), "2 selected");
  // Snapshot 1 was ticked and is now gone from the list. Its tick must no longer count, or the
  // button would offer to delete two snapshots where one can be seen.
  model.setSnapshots({snapshot("3"), snapshot("2")});
  EXPECT_EQ(bar.deleteTitle(), "Delete 1 snapshot…");

  EXPECT_EQ(SnapshotDeleteConfirm::question(1), "Delete 1 snapshot? This cannot be put back.");
  // Zero takes the plural, as in "0 snapshots"; just 1 is singular.
  EXPECT_EQ(SnapshotDeleteConfirm::question(0), "Delete 0 snapshots? This cannot be put back.");
}

TEST(SnapshotsReviewTest, TimeLeftFollowsThePaceSoFar) {
  auto runner = std::make_shared<FixedRunner>();
  WorkCenter center;
  LocalSnapshotsModel model(runner, center, noWorkers);
  SnapshotsBar bar(model);
  const QString tail = " You can close this — deleting goes on, and the Worth a look card shows where it is.";
  // Nothing has been deleted yet, so there is no pace to reckon from. The bar then gives a general
  // sentence instead of a time, followed by the note that the sheet may be closed.
  EXPECT_EQ(bar.timeLeftText(Date::fromSeconds(0)), "snapper can take a while for each one." + tail);
}

// How strong the darkest ink of `button` is as drawn inside `root` on the
// light canvas: 1 for the full ink, less for a faded button.
double inkStrength(QWidget& root, QAbstractButton& button) {
  renderContext::set(&root, {BMScheme::light, true, false, false});
  const QImage image = test::renderWidget(root);
  const QRect box(button.mapTo(&root, QPoint(0, 0)), button.size());
  const double canvas = BMPalette::canvas().resolve(BMScheme::light).lightnessF();
  const double ink = BMPalette::ink().resolve(BMScheme::light).lightnessF();
  float darkest = 1;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) darkest = std::min(darkest, QColor(image.pixel(x, y)).lightnessF());
  return (canvas - darkest) / (canvas - ink);
}

// Returns the first button with this title, or null. isVisibleTo asks whether the button would
// show if root did, so it also works for a root that was never shown and still skips buttons
// hidden within it.
QAbstractButton* buttonTitled(QWidget& root, const QString& title) {
  for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
    if (button->text() == title && button->isVisibleTo(&root)) return button;
  return nullptr;
}

// A snapshot control that cannot act is drawn so: "Stopping after this one…"
// once Stop was asked, and the confirmation's Cancel while it works.
TEST(SnapshotsReviewTest, ControlsThatCannotActLookSo) {
  auto runner = std::make_shared<FixedRunner>();
  WorkCenter center;
  LocalSnapshotsModel model(runner, center, noWorkers);
  model.setSnapshots({snapshot("3"), snapshot("2")});
  SnapshotReviewSession& session = model.session();
  // The session has to go through these steps in order: a tick, the question, the acknowledgement,
  // then the start. The assertion on the stage below stops the test if any of them did not take
  // effect.
  session.toggle("2");
  session.askToConfirm(model.snapshots());
  session.setAcknowledged(true);
  model.startDeletion();  // no worker runs it: it stays under way
  ASSERT_EQ(session.stage(), SnapshotReviewSession::Stage::deleting);
  SnapshotsReview sheet(model, [] {});
  sheet.resize(900, 600);
  QAbstractButton* stop = nullptr;
  // The pointer is set inside the wait and kept, since the title changes once Stop is pressed and
  // a search by the old title would then find nothing.
  ASSERT_TRUE(test::waitUntil([&] { return (stop = buttonTitled(sheet, "Stop after this one")) != nullptr; }));
  EXPECT_TRUE(stop->isEnabled());
  EXPECT_GT(inkStrength(sheet, *stop), 0.9);
  session.stop();
  // The button is disabled only after the sheet has followed the session. Measuring its ink before
  // that would still find the full strength.
  ASSERT_TRUE(test::waitUntil([&] { return !stop->isEnabled(); }));
  EXPECT_EQ(stop->text(), "Stopping after this one\u2026");
  EXPECT_LT(inkStrength(sheet, *stop), 0.6);

  // The limits leave a gap between them: a usable button is above 0.9 and a faded one below 0.6.
  // Small differences in how text is drawn do not matter, but a button that looks half active
  // fails either way.
  for (const bool working : {false, true}) {
    SCOPED_TRACE(working);
    SnapshotDeleteConfirm card(
        {snapshot("2")}, [] { return true; }, [](bool) {}, working, [] {}, [] {});
    QAbstractButton* cancel = buttonTitled(card, "Cancel");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->isEnabled(), !working);
    if (working)
      EXPECT_LT(inkStrength(card, *cancel), 0.6);
    else
      EXPECT_GT(inkStrength(card, *cancel), 0.9);
  }
}

// Dense lines of ink on the canvas: a review full of text behind the card.
class InkLines : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Draws a one-pixel line on every third row: 0, 3, 6 and so on. Two neighbouring rows therefore
  // differ strongly wherever the page shows unblurred, and the test below measures just that
  // difference.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillRect(rect(), BMPalette::canvas().in(environment));
    for (int y = 0; y < height(); y += 3) painter.fillRect(QRect(0, y, width(), 1), BMPalette::ink().in(environment));
  }
};

// The confirmation's card stands on the review behind it blurred in the live
// window and solid in a still picture: the review's text never reads through.
TEST(ReviewConfirmOverlayTest, TheReviewBehindTheCardNeverShowsThrough) {
  // The session is filled by hand with two planned items of 3.2 GB each. The item count is set
  // apart from the list and has to agree with it. The stage is set last, once the overlay has what
  // it needs to show.
  VaultReviewSession session;
  VaultReviewSession::Confirmation confirmation;
  for (const char* path : {"/home/u/VMs/old.qcow2", "/home/u/Movies/take-2.mov"}) {
    VaultPlanItem item;
    item.requestedPath = item.resolvedPath = path;
    item.physicalBytes = kGB32;
    confirmation.items.push_back(item);
  }
  confirmation.itemCount = 2;
  session.setSelection({"/home/u/VMs/old.qcow2", "/home/u/Movies/take-2.mov"});
  session.setConfirmation(confirmation);
  session.setStage(Stage::confirming);
  // Runs all four combinations, as a live window and a still picture reach an unreadable
  // background in different ways, and light and dark schemes have different contrast.
  for (bool still : {false, true})
    for (BMScheme scheme : {BMScheme::light, BMScheme::dark}) {
      QWidget review;
      // Lets the widget be shown and painted without a window appearing on the desktop. Showing it
      // matters, because the live case relies on a backdrop captured from what lies behind the
      // card.
      review.setAttribute(Qt::WA_DontShowOnScreen);
      renderContext::set(&review, {scheme, true, false, still});
      review.resize(760, 560);
      // The page is created before the overlay, which puts it underneath, since later siblings are
      // stacked on top. Both belong to review and are deleted with it at the end of each round.
      auto* page = new InkLines(&review);
      page->setGeometry(review.rect());
      auto* overlay = new ReviewConfirmOverlay(session, "/h", &review);
      overlay->setGeometry(review.rect());
      review.show();
      // Lets pending layout and paint work run, so that the card has its place and the live
      // backdrop can be taken before the picture is made.
      QApplication::processEvents();
      const QString name = QString("review-confirm-over-text-%1-%2")
                               .arg(still ? "still" : "live", scheme == BMScheme::dark ? "dark" : "light");
      const QImage image = test::snapshotWidget(review, name);
      auto* ground = overlay->findChild<BMSheetBackground*>();
      ASSERT_NE(ground, nullptr);
      const BMBackdrop* backdrop = BMBackdrop::of(ground);
      // Only the live window captures what is behind it. A still picture must not, and there a
      // missing backdrop counts the same as one that captured nothing.
      EXPECT_EQ(backdrop && backdrop->isCaptured(), !still) << qPrintable(name);
      // The card's top band, above its title: nothing but the card's ground.
      const QRect band(ground->mapTo(&review, QPoint(24, 4)), QSize(ground->width() - 48, 12));
      // Holds the largest grey step between a pixel and the one below it. The band stays clear of
      // the card's sides and title, so a large step there can only come from the lines behind. The
      // loop stops one row early because it also reads row y + 1.
      int sharpest = 0;
      for (int x = band.left(); x <= band.right(); ++x)
        for (int y = band.top(); y < band.bottom(); ++y)
          sharpest = std::max(sharpest, std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x, y + 1))));
      // A step of up to 5 grey levels allows for a soft gradient or the remains of the blur, but
      // not for the edge of a line.
      EXPECT_LE(sharpest, 5) << qPrintable(name);
      // Beside the card the review still reads, dimmed by the scrim.
      int beside = 0;
      // Thirty rows at x = 8 hold several of the page's lines, so at least one edge is sure to be
      // met. This guards the check above: if the page had not been painted at all, the band would
      // be smooth for the wrong reason.
      for (int y = 10; y < 40; ++y)
        beside = std::max(beside, std::abs(qGray(image.pixel(8, y)) - qGray(image.pixel(8, y + 1))));
      EXPECT_GT(beside, 20) << qPrintable(name);
    }
}

}  // namespace
}  // namespace bm
