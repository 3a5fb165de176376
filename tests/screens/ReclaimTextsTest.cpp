/*
 * Checks the wording and arithmetic behind the Sweep's reclaim screen: when its bar shows, what
 * its button, notes and result lines say, and how byte sums are built. The functions under test
 * take plain values and return text, flags or figures, so no widget or model is set up here. Most
 * tests walk a table of cases. Inputs of a move pass through momentFigures first, and the line
 * functions then read the figures it returns, so a change there shows up in several tests at once.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include "base/ByteFormat.h"
#include "screens/sweep/ReclaimTexts.h"

namespace bm {
namespace {

using namespace sweepReclaim;
// The largest byte count a uint64_t holds. The saturation test adds to values at or next to it,
// where a plain addition would wrap round to a small number.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
constexpr auto claude = IntelligenceProvider::claudeCode;

// The cases fix which condition wins. A move under way hides the bar even with two suggestions
// ticked. One tick is enough to show it when nothing else speaks for it. With no ticks, the bar
// shows while nothing has been reclaimed and goes once 10 bytes have been, unless something is
// ticked again.
TEST(ReclaimTexts, TheBarShowsInThisOrder) {
  struct Case {
    BarInputs in;
    bool shows;
  };
  const Case cases[] = {
      {{true, 2, true, 0, 1}, false},    // a move of suggestions under way
      {{false, 1, false, 5, 0}, true},   // a ticked suggestion
      {{false, 0, false, 0, 0}, false},  // only leftovers and Trash found bytes
      {{false, 0, true, 0, 0}, true},    // nothing reclaimed yet
      {{false, 0, true, 10, 0}, false},  // after a reclaim, nothing ticked
      {{false, 0, true, 10, 2}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(showsBar(c.in), c.shows);
}

TEST(ReclaimTexts, SelectionSummaryCountsGroupsItemsAndSuggestions) {
  struct Case {
    // An empty items means the count is not known yet, which is not the same as 0: one group reads
    // "in 1 group" without a count, and with items at 1 it reads "in 1 group · 1 item".
    size_t groups, suggestions;
    std::optional<int64_t> items;
    const char* text;
  };
  // Ticked suggestions change the whole form of the line. With 1 group, 3 suggestions and 9 items,
  // the item count is dropped and the line reads "· 1 group, 3 suggestions". With no groups, the
  // group part goes too. Each noun takes its singular at exactly 1, and thousands are separated by
  // a comma.
  const Case cases[] = {
      {0, 0, 0, "in 0 groups"},
      {1, 0, std::nullopt, "in 1 group"},  // the items not counted yet
      {2, 0, std::nullopt, "in 2 groups"},
      {1, 2, std::nullopt, "\u00b7 1 group, 2 suggestions"},
      {0, 1, 0, "\u00b7 1 suggestion"},
      {0, 4, 0, "\u00b7 4 suggestions"},
      {1, 0, 1, "in 1 group \u00b7 1 item"},
      {2, 0, 57, "in 2 groups \u00b7 57 items"},
      {3, 0, 1500, "in 3 groups \u00b7 1,500 items"},
      {1, 3, 9, "\u00b7 1 group, 3 suggestions"},
  };
  for (const Case& c : cases) EXPECT_EQ(selectionSummary(c.groups, c.suggestions, c.items), c.text);
  EXPECT_EQ(barFootnote(false), "Everything goes to the Trash first. Put it back from Activity at any time.");
  EXPECT_EQ(barFootnote(true),
            "Everything goes to the Trash first, and each suggested path is checked again as it moves.");
}

// Reclaim is enabled whenever its action can run, and says why it waits
// when it cannot: the Sweep's tiles never wait for the scan model; ticked
// suggestions wait only for a move under way (a finished move's result
// gives way to them).
TEST(ReclaimTexts, ReclaimRunsWhenItsActionCanAndSaysWhyItWaits) {
  struct Case {
    uint64_t sum;
    bool suggestions;
    ScanStage stage;
    bool puttingBack;
    bool enabled;
    bool waits;
  };
  // The stage matters just where suggestions are ticked: 1000 bytes of tiles alone stay enabled
  // even at the working stage. With suggestions, planning, confirming, working and a running Put
  // Back all block. The last case has a sum of 0 while a move runs: the button is disabled, yet no
  // wait note appears, since waiting would not make it usable.
  const Case cases[] = {
      {0, false, ScanStage::browsing, false, false, false},  {1, false, ScanStage::browsing, false, true, false},
      {1000, false, ScanStage::result, false, true, false},  {1000, false, ScanStage::working, false, true, false},
      {1000, false, ScanStage::result, true, true, false},   {1000, true, ScanStage::browsing, false, true, false},
      {1000, true, ScanStage::result, false, true, false},   {1000, true, ScanStage::result, true, false, true},
      {1000, true, ScanStage::planning, false, false, true}, {1000, true, ScanStage::confirming, false, false, true},
      {1000, true, ScanStage::working, false, false, true},  {0, true, ScanStage::working, false, false, false},
  };
  for (const Case& c : cases) {
    // The button and its note must take the same answer about the scan model. If each worked it
    // out apart, the button could be disabled with no reason given, or enabled beside a note that
    // says to wait.
    const bool free = scanTakesSuggestions(c.stage, c.puttingBack);
    EXPECT_EQ(reclaimEnabled(c.sum, c.suggestions, free), c.enabled) << static_cast<int>(c.stage);
    EXPECT_EQ(!reclaimWaitNote(c.sum, c.suggestions, free).empty(), c.waits) << static_cast<int>(c.stage);
  }
  EXPECT_EQ(reclaimWaitNote(1, true, false),
            "A move from Findings or the Space Map is under way; Reclaim is ready once it ends.");
}

TEST(ReclaimTexts, SheetLeadNamesTheAssistantInLowerCase) {
  // With no provider known the name falls back to "your assistant", lower case because it stands
  // inside a sentence. The same fallback serves the longer note below.
  EXPECT_EQ(suggestedByTitle(std::nullopt), "Suggested by your assistant");
  EXPECT_EQ(suggestedByTitle(claude), "Suggested by Claude Code");
  EXPECT_EQ(sweepAndSuggestionsNote(std::nullopt),
            "The Sweep\u2019s groups rebuild on their own; the rest was suggested by your assistant, checked by "
            "Brindlemoor and ticked by you. Each file is checked again as it moves, and everything can go back from "
            "Activity.");
}

TEST(ReclaimTexts, MomentAddsTheAssistantMoveOnlyOnceItsResultIsIn) {
  // The Sweep's share is 100 bytes in 3 items and the assistant's is 50 bytes in 2. The cases
  // below therefore show either 100 and 3, or the sums 150 and 5, and no other mix can pass.
  MomentInputs in;
  in.done = true;
  in.movedWithSweep = true;
  in.sweepMoved = 100;
  in.sweepFreeable = 80;
  in.sweepCount = 3;
  in.scanMoved = 50;
  in.scanFreeable = 50;
  in.scanCount = 2;
  struct Case {
    ScanStage stage;
    bool movedWithSweep;
    bool finished, includes;
    uint64_t moved;
    int64_t count;
  };
  // A joint move at planning or working keeps the moment unfinished. At confirming it counts as
  // finished, but the assistant's share stays out, because its figures are taken at the result
  // stage alone. Without a joint move the scan's stage has no say: a result found there belongs to
  // some other move, so the figures stay at 100 and 3.
  const Case cases[] = {
      {ScanStage::planning, true, false, false, 100, 3},  {ScanStage::working, true, false, false, 100, 3},
      {ScanStage::confirming, true, true, false, 100, 3}, {ScanStage::result, true, true, true, 150, 5},
      {ScanStage::result, false, true, false, 100, 3},    {ScanStage::working, false, true, false, 100, 3},
  };
  for (const Case& c : cases) {
    in.scanStage = c.stage;
    in.movedWithSweep = c.movedWithSweep;
    const MomentFigures f = momentFigures(in);
    EXPECT_EQ(f.finished, c.finished);
    EXPECT_EQ(f.includesAssistantMove, c.includes);
    EXPECT_EQ(f.movedBytes, c.moved);
    EXPECT_EQ(f.movedCount, c.count);
  }
  // The Sweep's own end is needed as well: with done unset the moment is unfinished, even though
  // the scan model already stands at its result.
  in.done = false;
  in.scanStage = ScanStage::result;
  EXPECT_FALSE(momentFigures(in).finished);
}

TEST(ReclaimTexts, MomentSumsSaturateAndFreeSpaceNeverGoesBelowZero) {
  MomentInputs in;
  in.movedWithSweep = true;
  in.scanStage = ScanStage::result;
  // A plain sum of kMax - 1 and 10 would wrap to 8, and kMax plus 1 would wrap to 0. Both must
  // stop at kMax instead, as must the space after emptying, which adds 100 free bytes to a figure
  // already at the limit.
  in.sweepMoved = kMax - 1;
  in.scanMoved = 10;
  in.sweepFreeable = kMax;
  in.scanFreeable = 1;
  in.available = 100;
  MomentFigures f = momentFigures(in);
  EXPECT_EQ(f.movedBytes, kMax);
  EXPECT_EQ(f.freeableBytes, kMax);
  EXPECT_EQ(f.freeNowBytes, 100u);
  EXPECT_EQ(f.afterEmptyingBytes, kMax);
  in = MomentInputs{};
  // Away from the limit the figures add up plainly: 1000 bytes free now and 30 that emptying the
  // Trash frees give 1030 afterwards.
  in.sweepFreeable = 30;
  in.available = 1000;
  f = momentFigures(in);
  EXPECT_EQ(f.freeNowBytes, 1000u);
  EXPECT_EQ(f.afterEmptyingBytes, 1030u);
  // Free space that could not be read is an empty optional. It counts as 0 here, so callers get a
  // number and not a missing value.
  in.available.reset();
  EXPECT_EQ(momentFigures(in).freeNowBytes, 0u);
}

TEST(ReclaimTexts, MomentLines) {
  // Each figure is copied from the one before with one thing changed: back is done with no items
  // left in the Trash, and emptied is back with its flag set. Since emptied keeps leftTrash as
  // well, its lines also show that an emptied Trash takes precedence over items put back.
  MomentFigures done;
  done.finished = true;
  done.movedCount = 1;
  MomentFigures moving;
  moving.movedCount = 7;
  MomentFigures back = done;
  back.movedCount = 0;
  back.leftTrash = true;
  MomentFigures emptied = back;
  emptied.emptied = true;
  EXPECT_EQ(momentEyebrow(done), "Done \u00b7 in the Trash");
  EXPECT_EQ(momentEyebrow(moving), "Moving to the Trash\u2026");
  EXPECT_EQ(momentEyebrow(back), "Done \u00b7 all put back");
  EXPECT_EQ(momentEyebrow(emptied), "Done \u00b7 Trash emptied");
  EXPECT_EQ(momentSubtitle(done), "moved to the Trash, 1 item. Nothing was deleted.");
  MomentFigures many = done;
  many.movedCount = 1500;
  EXPECT_EQ(momentSubtitle(many), "moved to the Trash, 1,500 items. Nothing was deleted.");
  EXPECT_EQ(momentSubtitle(moving), "Each item is checked again right before it moves.");
  EXPECT_EQ(momentSubtitle(back), "of this Sweep left in the Trash: every item is back where it was.");
  EXPECT_EQ(momentSubtitle(emptied), "of this Sweep left in the Trash: it was emptied, and that space is free now.");
  EXPECT_EQ(stayedInPlaceLine({}), "");
  // The reason ends as a sentence, whether or not it came with its stop.
  EXPECT_EQ(stayedInPlaceLine({"a is busy"}), "1 item stayed in place \u2014 a is busy.");
  // Only the first reason is quoted, while the count covers the whole list: two reasons read "2
  // items stayed in place" followed by the first one. An empty list gives an empty line.
  EXPECT_EQ(stayedInPlaceLine({"a is busy.", "b"}), "2 items stayed in place \u2014 a is busy.");
}

// Where snapper keeps snapshots of the subvolume the home lies in, one taken
// before the move may keep what emptying the Trash frees: the note says so,
// after what shared copies keep; nowhere else.
TEST(ReclaimTexts, TheNoteNamesSnapperSnapshotsOnlyWhereTheyHoldTheHome) {
  // snapper keeps a snapshot with no cleanup rule for good: the note never
  // says they go on their own.
  const std::string snapper = "A snapper snapshot may still hold some of it until that snapshot is removed.";
  // The first figure is what emptying frees and the second is what was moved. When they are equal
  // nothing is shared, so the note is empty or holds just the snapshot sentence.
  EXPECT_EQ(sharingNote(10, 10, false), "");
  EXPECT_EQ(sharingNote(10, 10, true), snapper);
  // Here 10,000,000 bytes were moved and 4,000,000 come free, so 6,000,000 are shared. The
  // expected text is built with formatByteCount, so the test follows the app's rounding and checks
  // the wording and the order of the two sentences.
  EXPECT_EQ(sharingNote(4'000'000, 10'000'000, true),
            "That\u2019s " + formatByteCount(4'000'000) + ", not " + formatByteCount(10'000'000) + ": " +
                formatByteCount(6'000'000) + " is shared with reflinked copies or other hard links that stay. " +
                snapper);

  struct Case {
    const char* name;
    SnapshotFacts facts;
    bool holds;
  };
  using A = SnapshotAvailability;
  // The first two cases differ in the last flag alone, which is what ties the listed snapshots to
  // the home's subvolume. The cases after them fail on availability, even where that flag is true,
  // so both conditions have to hold.
  const Case cases[] = {
      {"listed, of the home's subvolume", {A::measured, 3, std::nullopt, std::nullopt, true, true}, true},
      {"listed, the home on a subvolume of its own", {A::measured, 3, std::nullopt, std::nullopt, true, false}, false},
      {"none listed", {A::noSnapshots, 0, std::nullopt, std::nullopt, true, true}, false},
      {"snapper refused the listing", {A::notListed, 0, std::nullopt, std::nullopt, true, true}, false},
      {"Timeshift's", {A::rootOnly, 0, std::nullopt, std::nullopt, true, false}, false},
      {"no snapshot tool", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snapshotsHoldHome(c.facts), c.holds) << c.name;
    MomentInputs in;
    in.done = true;
    // The answer is also sent through momentFigures, which has to carry it on unchanged, since the
    // screen's notes are built from the figures.
    in.snapshotsHoldHome = snapshotsHoldHome(c.facts);
    EXPECT_EQ(momentFigures(in).snapshotsHoldHome, c.holds) << c.name;
  }
}

// What is true of this run and what is true of the Trash are said apart:
// once none of the run is in the Trash, what the Trash still holds gets its
// own line, and Empty Trash runs while the Trash holds anything. The figure
// after emptying says the same as that line: this run's share while it is
// in the Trash, what the Trash still holds once none of it is.
TEST(ReclaimTexts, TheRunAndTheTrashAreSaidApart) {
  struct Case {
    const char* what;
    int64_t inTrash;  // of this run
    uint64_t trash;   // the Trash as measured
    bool busy;
    const char* line;
    bool canEmpty;
    uint64_t emptyingFrees;  // beside the 1,000,000,000 bytes free now
  };
  const Case cases[] = {
      {"the run is in the Trash", 3, 50'000'000, false, "", true, 3000},
      {"all back, the Trash holds other moves", 0, 50'122'342, false,
       "Your Trash still holds 47.8 MB from other moves; emptying it frees that space.", true, 50'122'342},
      {"all back, the Trash is empty", 0, 0, false, "", false, 0},
      {"a Put Back or an emptying runs", 3, 50'000'000, true, "", false, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MomentInputs in;
    in.done = true;
    // One number sets the whole state of the run. With items left in the Trash it has 4096 bytes
    // moved and 3000 that emptying frees; with none, both are 0 and sweepLeftTrash is set. The two
    // differ so that a mix-up of moved and freeable bytes fails the test.
    in.sweepMoved = c.inTrash > 0 ? 4096 : 0;
    in.sweepFreeable = c.inTrash > 0 ? 3000 : 0;
    in.sweepCount = c.inTrash;
    in.sweepLeftTrash = c.inTrash == 0;
    in.trashBytes = c.trash;
    in.available = 1'000'000'000;
    const MomentFigures f = momentFigures(in);
    EXPECT_EQ(trashStillHoldsLine(f), c.line);
    EXPECT_EQ(emptyTrashEnabled(f, c.busy), c.canEmpty);
    // While the run is in the Trash, emptying is said to free its 3000 bytes and not the
    // 50,000,000 measured there. Once all of it is back, the measured 50,122,342 takes over. A
    // busy Trash disables the button but leaves the figures alone.
    EXPECT_EQ(f.emptyingFreesBytes, c.emptyingFrees);
    EXPECT_EQ(f.afterEmptyingBytes, 1'000'000'000 + c.emptyingFrees);
  }
}

TEST(ReclaimTexts, TheResultSaysWhatBecameOfTheTickedBytesThatDidNotMove) {
  // The gap is 600,000,000 bytes. A gap of a single byte is not mentioned, because both figures
  // would read the same once formatted.
  const uint64_t planned = 4'800'000'000, moved = 4'200'000'000;
  const std::string rest =
      formatByteCount(planned - moved) + " of the " + formatByteCount(planned) + " ticked didn\u2019t move: ";
  struct Case {
    uint64_t moved;
    std::vector<std::string> errors;
    std::string line;
  } cases[] = {
      {planned, {}, ""},
      {planned - 1, {}, ""},  // reads the same figure
      {planned, {"a is busy"}, "1 item stayed in place \u2014 a is busy."},
      {moved, {}, rest + "it had already gone or was smaller when measured again right before the move."},
      {moved, {"a is busy", "b"}, rest + "2 items stayed in place \u2014 a is busy."},
  };
  // With a gap and no errors, the line explains that items were gone or smaller. With errors it
  // gives their count and first reason instead. Errors without a gap leave out the byte figures
  // altogether.
  for (const Case& c : cases) EXPECT_EQ(restLine(planned, c.moved, c.errors), c.line) << c.moved;
  EXPECT_EQ(putBackMessage(1, 2048), "Put back 1 item (" + formatByteCount(2048) + ").");
  EXPECT_EQ(putBackMessage(0, 0), "Nothing could go back \u2014 the Trash may have been emptied.");
  // A Put Back that brought back some and not others names what stayed and why.
  using Kind = PutBackReason::Kind;
  const std::string back = "Put back 2 items (" + formatByteCount(2048) + ").";
  // The stayed paths and the reasons are matched by position, so the two lists have to be in the
  // same order and of the same length. An item whose reason is wayBackMoved is no longer in the
  // Trash, so it is counted in a sentence of its own: two paths then give "1 stayed" and "1 left
  // the Trash".
  const struct {
    int64_t count, alreadyBack;
    std::vector<std::string> stayed;
    std::vector<PutBackReason> reasons;
    std::string line;
  } partial[] = {
      {2,
       0,
       {"/h/Apps/tool.AppImage"},
       {Kind::nameTaken},
       back + " 1 stayed in the Trash: tool.AppImage \u2014 an item with that name is already there."},
      {2,
       0,
       {"/h/a", "/h/b"},
       {Kind::nameTaken, {Kind::systemError, EXDEV}},
       back + " 2 stayed in the Trash: a \u2014 an item with that name is already there; b \u2014 Invalid "
              "cross-device link."},
      {2,
       0,
       {"/h/a", "/h/b"},
       {Kind::nameTaken, {Kind::wayBackMoved, EEXIST, "/tmp/out/b"}},
       back + " 1 stayed in the Trash: a \u2014 an item with that name is already there. 1 left the Trash but "
              "could not go back: b \u2014 a folder on its way back was moved while it went back, and it could not "
              "return to the Trash (File exists): it lies at /tmp/out/b."},
      {0,
       1,
       {"/h/a"},
       {Kind::emptied},
       "1 item was already back where it was. 1 stayed in the Trash: a \u2014 it was emptied from the Trash."},
  };
  for (const auto& c : partial)
    EXPECT_EQ(putBackMessage(c.count, 2048, c.alreadyBack, c.stayed, c.reasons), c.line) << c.line;
  EXPECT_EQ(sharingNote(100, 100, false), "");
  // More freed than moved must give no note. The difference is unsigned, so 100 - 200 would
  // otherwise turn into a huge shared figure.
  EXPECT_EQ(sharingNote(200, 100, false), "");
  EXPECT_EQ(sharingNote(1024, 3072, false), "That\u2019s " + formatByteCount(1024) + ", not " + formatByteCount(3072) +
                                                ": " + formatByteCount(2048) +
                                                " is shared with reflinked copies or other hard links that stay.");
}

TEST(ReclaimTexts, FreedBarPartsTake86PercentAndNeverLessThanFourPoints) {
  struct Case {
    uint64_t now, freeable;
    double width, nowWidth, trashWidth;
  };
  // Each part gets its share of 86 percent of the width, but at least 4 points. With 43 and 43 on
  // a width of 100, each is 43 / 86 × 86 = 43. A total of 0 must not be divided by, and both parts
  // then stand at 4.
  const Case cases[] = {
      {0, 0, 400, 4, 4},
      {86, 0, 100, 86, 4},
      {43, 43, 100, 43, 43},
      {0, 1000, 100, 4, 86},
  };
  for (const Case& c : cases) {
    const auto [now, trash] = freedBarWidths(c.now, c.freeable, c.now + c.freeable, c.width);
    EXPECT_NEAR(now, c.nowWidth, 1e-9) << c.now << " " << c.freeable;
    EXPECT_NEAR(trash, c.trashWidth, 1e-9) << c.now << " " << c.freeable;
  }
}

TEST(ReclaimTexts, DecisionPieces) {
  // The first flag rules out both pieces when it is false. After it the second flag wins over the
  // third, so suggestions that are in hide the status of a review still running.
  EXPECT_EQ(assistantPiece(false, true, true), AssistantPiece::none);
  EXPECT_EQ(assistantPiece(true, true, true), AssistantPiece::suggestions);
  EXPECT_EQ(assistantPiece(true, false, true), AssistantPiece::status);
  EXPECT_EQ(assistantPiece(true, false, false), AssistantPiece::none);
  EXPECT_EQ(reviewStatusText(claude, 1, 3),
            "Claude Code is reviewing 3 big folders the catalog doesn\u2019t know \u00b7 1 of 3");
  EXPECT_EQ(reviewStatusText(std::nullopt, 0, 1),
            "Your assistant is reviewing 1 big folder the catalog doesn\u2019t know \u00b7 0 of 1");

  struct Case {
    NoticeInputs in;
    NoticePiece piece;
  };
  // The cases change one flag at a time. With 10 as the first value, any one of the second, fifth
  // or sixth flags brings up the notice. With 0 there, the tidy line needs the third and fourth
  // flags both true, so it is not claimed while a kind is measuring or while suggestions exist.
  const Case cases[] = {
      {{10, false, true, true, false, false}, NoticePiece::none},  // a reclaim left tiles, stages ended
      {{10, true, true, true, false, false}, NoticePiece::notice},
      {{10, false, true, true, true, false}, NoticePiece::notice},
      {{10, false, true, true, false, true}, NoticePiece::notice},
      {{0, true, true, true, false, false}, NoticePiece::tidy},
      {{0, true, false, true, false, false}, NoticePiece::none},  // a kind still measuring
      {{0, true, true, false, false, false}, NoticePiece::none},  // assistant suggestions exist
  };
  for (const Case& c : cases) EXPECT_EQ(noticePiece(c.in), c.piece);
  // Both flags are true here and the scan's sentence wins over the assistant's, so the order of
  // the two checks matters. The provider's name does not appear in it.
  EXPECT_EQ(noticeText(true, true, claude),
            "The full scan is still reading your home folder. Large and old files, duplicates and anything else worth "
            "a look appear here as they\u2019re found.");
  EXPECT_EQ(noticeText(false, true, std::nullopt),
            "Your assistant is reviewing big folders the catalog doesn\u2019t know; its suggestions appear here.");
  EXPECT_EQ(noticeText(false, false, claude),
            "Nothing else here comes back on its own. Worth a look is below; the Space Map has the rest.");
  EXPECT_EQ(tidyLine(true), "Nothing here comes back on its own right now \u2014 this computer is already tidy.");
  EXPECT_EQ(tidyLine(false), "No reclaimable items found in the locations that could be read.");
}

}  // namespace
}  // namespace bm
