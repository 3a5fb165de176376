/*
 * Checks the rules that turn a Sweep's state into what the Today screen shows: button kinds,
 * headings, list rows, card order and footers. Small builders make a facts value with a fixed
 * clock, a test then sets the fields it cares about, and the TodayRules functions are called on it
 * and compared with literal results. Many tests change one facts value step by step, so their
 * expectations depend on the assignments above them and can't be reordered. One test also feeds
 * the same facts to the real card, to show that it draws what the rules say.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "apps/OrphanLeftoverRecords.h"
#include "base/ByteFormat.h"
#include "screens/today/TodayFacts.h"
#include "screens/today/TodayParts.h"
#include "screens/today/TodaySweepCard.h"

namespace bm {
namespace {

namespace R = TodayRules;
using Kind = SweepTile::Kind;
using StagePhase = BMSweepStages::Phase;

// Targets fill both the target list and the per-target byte map, but the tile's own bytes are
// taken as given and not summed from them. A caller that passes targets has to keep the two in
// step, as in 10 with targets of 4 and 6.
SweepTile tile(Kind kind, uint64_t bytes, std::vector<std::pair<std::string, uint64_t>> targets = {}) {
  SweepTile value;
  value.kind = kind;
  value.bytes = bytes;
  for (const auto& [id, targetBytes] : targets) {
    Target target;
    target.id = id;
    // Only redownloads gets downloadsAgain. Every other kind gets rebuildsHere, Trash and
    // leftovers included, so this field doesn't decide whether a row counts as coming back in
    // these tests.
    target.comesBack = kind == Kind::redownloads ? ComesBack::downloadsAgain : ComesBack::rebuildsHere;
    value.targets.push_back(target);
    value.perTarget[id] = targetBytes;
  }
  return value;
}

// The date is in seconds on the same scale as the clock in facts(), so the default of 1000 lies
// well before its now of 100'000.
SweepRecord record(std::vector<SweepRecord::Tile> tiles, double date = 1000) {
  SweepRecord value;
  value.date = Date::fromSeconds(date);
  value.tiles = std::move(tiles);
  return value;
}

// With started false the start time stays unset while the phases are kept, which lets a test tell
// a missing start from a finished run.
BMSweepStages stages(StagePhase quick, StagePhase full, StagePhase ai, bool started = true) {
  BMSweepStages value;
  value.quick = quick;
  value.full = full;
  value.ai = ai;
  if (started) value.startedAt = Date::fromSeconds(500);
  return value;
}

// The clock is pinned at 100'000 seconds so that ages worked out from a record come out the same
// on each run. Selection, stages and the last record keep their defaults, and a test that needs
// them sets them afterwards.
TodayFacts facts(SweepStage stage, std::vector<SweepTile> tiles = {}, uint64_t reclaimed = 0) {
  TodayFacts value;
  value.stage = stage;
  value.tiles = std::move(tiles);
  value.reclaimedBytes = reclaimed;
  value.now = Date::fromSeconds(100'000);
  return value;
}

// Expected texts go through the formatter itself, so these tests check which number a rule picks
// and the words around it, not how bytes are written.
QString bytes(uint64_t count) {
  return QString::fromStdString(formatByteCount(count));
}

TEST(TodayRules, BottomControlFollowsTheSweepAndTheStages) {
  struct Case {
    const char* what;
    TodayFacts facts;
    TodayBottomKind kind;
    bool orbEnabled;
  };
  // Results with a tile would give the again button, as a case below shows. The running full scan
  // has to win over that and turn the control into stop.
  TodayFacts fullRuns = facts(SweepStage::results, {tile(Kind::developer, 5)});
  fullRuns.stages = stages(StagePhase::done(), StagePhase::running(0.3), StagePhase::waiting());
  // The Sweep itself is idle here and the running stage has no fraction, so stop must follow from
  // the phase alone.
  TodayFacts aiRuns = facts(SweepStage::idle);
  aiRuns.stages = stages(StagePhase::done(), StagePhase::done(), StagePhase::running(std::nullopt));
  // The two expectations are separate: a running later stage shows stop yet leaves the orb
  // enabled, while sweeping and reclaiming disable it. A finished Sweep goes back to the orb even
  // with a tile and 9 reclaimed bytes, where results would offer again.
  const std::vector<Case> cases = {
      {"never swept", facts(SweepStage::idle), TodayBottomKind::orb, true},
      {"measuring", facts(SweepStage::sweeping, {tile(Kind::developer, 5)}), TodayBottomKind::stop, false},
      {"reclaiming", facts(SweepStage::reclaiming, {tile(Kind::developer, 5)}), TodayBottomKind::orb, false},
      {"results without tiles or moves", facts(SweepStage::results), TodayBottomKind::orb, true},
      {"results with tiles", facts(SweepStage::results, {tile(Kind::trash, 5)}), TodayBottomKind::again, true},
      {"results after a move", facts(SweepStage::results, {}, 9), TodayBottomKind::again, true},
      {"done after a move", facts(SweepStage::done, {tile(Kind::developer, 5)}, 9), TodayBottomKind::orb, true},
      {"full scan runs", fullRuns, TodayBottomKind::stop, true},
      {"assistant review runs", aiRuns, TodayBottomKind::stop, true},
  };
  // The trace puts the case's name into any failure message, since the line number is the same for
  // each case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(R::bottomKind(c.facts), c.kind);
    EXPECT_EQ(R::orbEnabled(c.facts), c.orbEnabled);
  }
}

// The stages carry 0.25, 0.5 and 0.75, so the fraction that comes back tells which stage answered.
TEST(TodayRules, StopLabelAndFractionTakeTheFirstRunningStage) {
  TodayFacts value = facts(SweepStage::sweeping);
  value.fraction = 0.25;
  value.stages = stages(StagePhase::running(0.25), StagePhase::running(0.5), StagePhase::running(0.75));
  EXPECT_EQ(R::stopLabel(value), QString::fromUtf8("Stop \u2014 keep what\u2019s found so far"));
  EXPECT_EQ(R::stopFraction(value), 0.25);
  // The quick stage is still marked running, but once the Sweep is no longer sweeping it is passed
  // over and the full scan's 0.5 is the answer.
  value.stage = SweepStage::results;
  EXPECT_EQ(R::stopLabel(value), "Stop the full scan");
  EXPECT_EQ(R::stopFraction(value), 0.5);
  value.stages.full = StagePhase::running(std::nullopt);
  EXPECT_EQ(R::stopFraction(value), std::nullopt);  // a running stage without a fraction
  // With the full scan done, the next running stage takes over both the label and the fraction,
  // here 0.75.
  value.stages.full = StagePhase::done();
  EXPECT_EQ(R::stopLabel(value), "Stop the AI review");
  EXPECT_EQ(R::stopFraction(value), 0.75);
}

TEST(TodayRules, StageCardsShowWhileARunIsUnfinished) {
  TodayFacts value = facts(SweepStage::results, {tile(Kind::developer, 5)});
  value.stages = stages(StagePhase::done(), StagePhase::running(0.4), StagePhase::waiting());
  EXPECT_TRUE(R::showsStageCards(value));
  // A stage that is off counts as finished, so done, done, off is a complete run and not one that
  // waits for the assistant.
  value.stages = stages(StagePhase::done(), StagePhase::done(), StagePhase::off());
  EXPECT_FALSE(R::showsStageCards(value));  // complete, although the Sweep still shows results
  value.stages = stages(StagePhase::done(), StagePhase::running(0.4), StagePhase::waiting(), false);
  EXPECT_FALSE(R::showsStageCards(value));  // no start time
  value.stages = stages(StagePhase::done(), StagePhase::running(0.4), StagePhase::waiting());
  // The stages are unfinished and have a start time, so only the move to done can hide the cards
  // here.
  value.stage = SweepStage::done;
  EXPECT_FALSE(R::showsStageCards(value));
}

TEST(TodayRules, QuickSummary) {
  // Only the developer tile's 1024 bytes count as coming back; the 7 bytes to download again are
  // left out. The 5000 reclaimed bytes are there to show that ready bytes take precedence over
  // moved ones.
  TodayFacts value = facts(SweepStage::results, {tile(Kind::developer, 1024), tile(Kind::redownloads, 7)}, 5000);
  value.stages = stages(StagePhase::done(), StagePhase::running(0.1), StagePhase::waiting());
  EXPECT_EQ(R::quickSummary(value), bytes(1024) + " can come back");
  // With only a redownloads tile left nothing is ready, so the summary falls back to what was
  // moved.
  value.tiles = {tile(Kind::redownloads, 7)};
  EXPECT_EQ(R::quickSummary(value), bytes(5000) + " went to the Trash");
  // The 5000 reclaimed bytes are still set, so a quick stage that is waiting holds the summary
  // back whatever the amounts are.
  value.stages.quick = StagePhase::waiting();
  EXPECT_EQ(R::quickSummary(value), std::nullopt);
  value.stages.quick = StagePhase::running(0.5);
  value.stage = SweepStage::sweeping;
  EXPECT_EQ(R::quickSummary(value), std::nullopt);
  value.stage = SweepStage::results;
  value.reclaimedBytes = 0;
  EXPECT_EQ(R::quickSummary(value), std::nullopt);
  // A stored duration isn't enough: the quick stage is still running at this point, and the 12
  // appears only after it is set to done.
  value.lastDuration = 12;
  EXPECT_EQ(R::quickDuration(value), std::nullopt);
  value.stages.quick = StagePhase::done();
  EXPECT_EQ(R::quickDuration(value), 12);
}

// Each case checks the state, the list and the reclaim area together, because they vary on their
// own: moved comes with or without a list, and ready with or without the area.
TEST(TodayRules, SweepCardStates) {
  struct Case {
    const char* what;
    TodayFacts facts;
    TodaySweepCardState state;
    bool list;
    bool area;
  };
  // A record without tiles must read as no record at all, so an earlier Sweep that found nothing
  // leaves the card empty.
  TodayFacts emptyRecord = facts(SweepStage::idle);
  emptyRecord.lastRecord = record({});
  TodayFacts withRecord = facts(SweepStage::idle);
  withRecord.lastRecord = record({{"developer", "Dev", 5, true}});
  // The copy differs from withRecord only in its stage, which shows that an old record counts only
  // while the Sweep is idle.
  TodayFacts recordWhileResults = withRecord;
  recordWhileResults.stage = SweepStage::results;
  // Moved needs reclaimed bytes and nothing ready to reclaim: 3 bytes of redownloads don't prevent
  // it, as that kind isn't counted as ready. The reclaim area appears only in results, so
  // reclaiming and done keep the list but lose the area. While measuring, tiles from before are
  // not listed.
  const std::vector<Case> cases = {
      {"nothing at all", facts(SweepStage::idle), TodaySweepCardState::empty, false, false},
      {"an empty record", emptyRecord, TodaySweepCardState::empty, false, false},
      {"a record", withRecord, TodaySweepCardState::lastSweep, true, false},
      {"a record, not idle", recordWhileResults, TodaySweepCardState::empty, false, false},
      {"measuring over old tiles", facts(SweepStage::sweeping, {tile(Kind::developer, 5)}),
       TodaySweepCardState::measuring, false, false},
      {"results", facts(SweepStage::results, {tile(Kind::developer, 5)}), TodaySweepCardState::ready, true, true},
      {"results, nothing ready or moved", facts(SweepStage::results, {tile(Kind::leftovers, 5)}),
       TodaySweepCardState::ready, true, true},
      {"results, nothing found", facts(SweepStage::results), TodaySweepCardState::empty, false, false},
      {"moved, no tiles left", facts(SweepStage::results, {}, 9), TodaySweepCardState::moved, false, true},
      {"moved, tiles left", facts(SweepStage::results, {tile(Kind::redownloads, 3)}, 9), TodaySweepCardState::moved,
       true, true},
      {"reclaiming", facts(SweepStage::reclaiming, {tile(Kind::developer, 5)}), TodaySweepCardState::ready, true,
       false},
      {"done", facts(SweepStage::done, {tile(Kind::developer, 5)}, 9), TodaySweepCardState::ready, true, false},
      {"done without tiles", facts(SweepStage::done, {}, 9), TodaySweepCardState::empty, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(R::sweepCardState(c.facts), c.state);
    EXPECT_EQ(R::showsList(c.facts), c.list);
    EXPECT_EQ(R::showsReclaimArea(c.facts), c.area);
  }
}

TEST(TodayRules, HeadingsAndExplanations) {
  TodayFacts empty = facts(SweepStage::idle);
  EXPECT_EQ(R::sweepCardHeading(empty), QString::fromUtf8("See what\u2019s filling this computer"));

  TodayFacts last = facts(SweepStage::idle);
  // The record is 10'800.5 seconds older than now. The extra half second keeps it past the
  // three-hour mark, so the text says 3 h and doesn't hang on an exact boundary.
  last.lastRecord =
      record({{"developer", "A", 100, true}, {"redownloads", "B", 7000, false}, {"appCaches", "C", 20, true}},
             100'000 - 3 * 3600 - 0.5);
  // 100 and 20 are flagged as coming back and make 120. The 7000 bytes are not, so they stay out
  // of the heading though their row is still listed below.
  EXPECT_EQ(R::sweepCardHeading(last), bytes(120) + " could come back");
  EXPECT_EQ(R::sweepCardExplanation(last), "As of the Sweep 3 h ago. Sweep again to confirm.");
  EXPECT_EQ(R::sweepCardRows(last).size(), 3u);

  // Leftovers and redownloads hold 1700 bytes between them, but neither kind counts as coming
  // back, so the heading has to say zero.
  TodayFacts ready = facts(SweepStage::results, {tile(Kind::leftovers, 800), tile(Kind::redownloads, 900)});
  EXPECT_EQ(R::sweepCardHeading(ready), "0 B can come back");

  TodayFacts moved = facts(SweepStage::results, {}, 4096);
  EXPECT_EQ(R::sweepCardHeading(moved), bytes(4096) + " went to the Trash");
  EXPECT_EQ(R::sweepCardExplanation(moved), "Put it back from Activity at any time.");
  // A stage that still runs replaces the Put back text. Only the start of the sentence is
  // compared, which leaves its ending free to change.
  moved.stages = stages(StagePhase::done(), StagePhase::done(), StagePhase::running(0.5));
  EXPECT_TRUE(R::sweepCardExplanation(moved).startsWith(QString::fromUtf8("The Sweep is still reading \u2014")));
}

// A Sweep stopped part-way says so and names what it left unread.
TEST(TodayRules, AStoppedSweepSaysWhatItLeftUnread) {
  // Four of the six kinds get a full fraction and a finished amount. Developer and redownloads get
  // neither, and those are the two the sentence must name.
  TodayFacts stopped = facts(SweepStage::results, {tile(Kind::appCaches, 800)});
  for (Kind kind : {Kind::appCaches, Kind::installers, Kind::leftovers, Kind::trash}) {
    stopped.moduleFractions[kind] = 1;
    stopped.finished[kind] = kind == Kind::appCaches ? 800 : 0;
  }
  EXPECT_EQ(R::sweepCardExplanation(stopped),
            "Stopped part-way: Developer junk and Downloads apps fetch again went unread. Sweep again to read "
            "everything.");
  // A kind that was read and found nothing still counts as read. Zero finished bytes for both
  // remaining kinds are enough to bring back the ordinary explanation.
  for (Kind kind : {Kind::developer, Kind::redownloads}) {
    stopped.moduleFractions[kind] = 1;
    stopped.finished[kind] = 0;
  }
  EXPECT_EQ(R::sweepCardExplanation(stopped),
            QString::fromUtf8("Caches, build products and used installers \u2014 nothing you made."));
}

// Only a last reclaim that came back whole, and that alone counts in the
// reclaimed bytes, reads as all come back; the card then keeps its bytes.
TEST(TodayRules, EverythingPutBackKeepsWhatWasMoved) {
  // Each flag becomes one item of 1000 bytes, so an entry's size is simply its number of flags
  // times 1000.
  const auto entry = [](std::vector<bool> restored) {
    JournalEntry made;
    for (bool back : restored) {
      TrashedItem item;
      item.bytes = 1000;
      item.restored = back;
      made.items.push_back(item);
    }
    return made;
  };
  struct Case {
    const char* name;
    std::optional<JournalEntry> last;
    uint64_t reclaimed;
    std::optional<uint64_t> back;
  };
  // Two restored items make 2000 bytes. Reclaimed totals of 2000 or 1000 fit within that, so the
  // result is 2000, but 5000 means bytes from another reclaim still count and gives no value. An
  // entry without items would pass an "all restored" check by default, so it needs its own case.
  // The list's array lives until the loop ends, so the reference to each case stays valid.
  for (const Case& c : {
           Case{"no reclaim", std::nullopt, 0, std::nullopt},
           Case{"still in the Trash", entry({true, false}), 2000, std::nullopt},
           Case{"all back", entry({true, true}), 2000, 2000},
           Case{"all back, the Sweep's own Put Back counted part", entry({true, true}), 1000, 2000},
           Case{"an earlier reclaim still counts", entry({true, true}), 5000, std::nullopt},
           Case{"nothing moved", entry({}), 0, std::nullopt},
       })
    EXPECT_EQ(R::allPutBackBytes(c.last, c.reclaimed), c.back) << c.name;

  // The reclaimed bytes alone would give the "went to the Trash" wording. Setting allPutBackBytes
  // must switch the heading, the explanation and the quick summary together.
  TodayFacts moved = facts(SweepStage::results, {}, 2000);
  moved.stages = stages(StagePhase::done(), StagePhase::done(), StagePhase::off());
  moved.allPutBackBytes = 2000;
  EXPECT_EQ(R::sweepCardHeading(moved), bytes(2000) + QString::fromUtf8(" moved \u00b7 all came back"));
  EXPECT_EQ(R::sweepCardExplanation(moved), "All put back: nothing of it is in the Trash now.");
  EXPECT_EQ(R::quickSummary(moved), bytes(2000) + QString::fromUtf8(" moved \u00b7 all came back"));
}

// Rows come out in the order of the tiles. The redownloads tile has two targets but only one with
// bytes, so its title narrows to that target.
TEST(TodayRules, RowTitlesFollowTheTiles) {
  TodayFacts value =
      facts(SweepStage::results,
            {tile(Kind::developer, 10, {{"javascript_tools", 4}, {"rust_go", 6}}),
             tile(Kind::redownloads, 5, {{"local_llm_models", 5}, {"game_data", 0}}), tile(Kind::trash, 3)});
  std::vector<TodayRow> rows = R::sweepCardRows(value);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (TodayRow{"Build products & tool caches", 10, true}));
  EXPECT_EQ(rows[1], (TodayRow{"AI models you can re-download", 5, false}));
  EXPECT_EQ(rows[2], (TodayRow{"Already in your Trash", 3, false}));
  // One byte in the second target is enough to make the narrow title untrue, so the general one
  // comes back. The tile's own total isn't touched, and only the title is compared.
  value.tiles[1].perTarget["game_data"] = 1;
  EXPECT_EQ(R::sweepCardRows(value)[1].title, "Downloads apps fetch again");
}

// The heading says what can come back; the list beneath it shows where that
// is: the rows that come back, on top or in the summary, add up to it, and
// the installers (which come back too) are among the top rows.
TEST(TodayRules, TheHeadingIsTheSumOfTheRowsThatComeBack) {
  struct Case {
    const char* what;
    std::vector<SweepTile> tiles;
    std::vector<std::string> top;
  };
  // In the first case 120, 90 and 24 million come back, so the heading must say 234 million. The
  // 700 million to download again is larger than all of them together and still stays out of both
  // the top rows and the heading.
  const std::vector<Case> cases = {
      {"every kind",
       {tile(Kind::developer, 120'000'000), tile(Kind::appCaches, 90'000'000), tile(Kind::installers, 24'000'000),
        tile(Kind::redownloads, 700'000'000, {{"pip_cache", 700'000'000}}), tile(Kind::leftovers, 5'000'000),
        tile(Kind::trash, 11'000'000)},
       {"Build products & tool caches", "App caches that rebuild themselves",
        "Installers for apps you already installed"}},
      {"installers alone come back",
       {tile(Kind::installers, 3000), tile(Kind::redownloads, 9000)},
       {"Installers for apps you already installed"}},
      {"an empty kind is not listed",
       {tile(Kind::developer, 0), tile(Kind::appCaches, 50), tile(Kind::installers, 70), tile(Kind::leftovers, 4)},
       {"App caches that rebuild themselves", "Installers for apps you already installed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The heading is worked out from the facts and the list from the rows. Adding up the rows here
    // catches one of the two changing its idea of what comes back without the other.
    const TodayFacts value = facts(SweepStage::results, c.tiles);
    const std::vector<TodayRow> rows = R::sweepCardRows(value);
    const TodayReclaimList list = R::reclaimList(rows);
    std::vector<std::string> top;
    uint64_t comingBack = 0;
    for (const TodayRow& row : list.top) {
      top.push_back(row.title);
      comingBack += row.bytes;
    }
    EXPECT_EQ(top, c.top);
    // The rest rows that come back (none while three kinds come back).
    for (const TodayRow& row : rows)
      if (row.comesBack && row.bytes != 0 && std::find(top.begin(), top.end(), row.title) == top.end())
        comingBack += row.bytes;
    EXPECT_EQ(R::sweepCardHeading(value), bytes(comingBack) + " can come back");

    // The card draws the same rows under the same heading.
    TodaySweepCard card([](BMSection) {}, [] {});
    // The facts have to be set before the heading and rows are read, since the card is built
    // without them.
    card.setFacts(value);
    EXPECT_EQ(card.heading(), R::sweepCardHeading(value));
    // Rows that aren't muted must match the expected top rows in the same order. A summary row,
    // which the first case needs for the groups that don't come back, must therefore be muted.
    std::vector<std::string> drawn;
    for (TodayListRow* row : card.listRows())
      if (!row->muted()) drawn.push_back(row->title().toStdString());
    EXPECT_EQ(drawn, c.top);
  }
}

TEST(TodayRules, ReclaimListKeepsThreeComingBackRowsAndSumsTheRest) {
  using List = TodayReclaimList;
  struct Case {
    const char* what;
    std::vector<TodayRow> rows;
    List list;
  };
  // The sizes rise from a to d on purpose: when all four are given, the largest is the one left
  // out. The top keeps the first three in the order given and doesn't sort by size.
  const TodayRow a{"A", 10, true}, b{"B", 20, true}, c{"C", 30, true}, d{"D", 40, true};
  const TodayRow x{"X", 5, false}, y{"Y", 7, false};
  const TodayRow trash{"Already in your Trash", 99, false}, zero{"Z", 0, true};
  // A summary holds the number of remaining rows and their bytes: 5 and 7 give 2 and 12, while d
  // and x give 40 plus 5, so 2 and 45. The Trash row's 99 bytes and the empty row enter neither
  // the top nor the summary, and when nothing remains there is no summary instead of one with
  // zero. The Trash row uses the same title that RowTitlesFollowTheTiles expects, so a change of
  // wording has to reach both.
  const std::vector<Case> cases = {
      {"three ready and two to look at", {a, b, c, x, y}, {{a, b, c}, List::Summary{2, 12}}},
      {"a fourth coming-back row joins the rest", {a, b, c, d, x}, {{a, b, c}, List::Summary{2, 45}}},
      {"one rest row", {a, x}, {{a}, List::Summary{1, 5}}},
      {"only rows that do not come back", {x, y}, {{}, List::Summary{2, 12}}},
      {"all come back", {a, b}, {{a, b}, std::nullopt}},
      {"the Trash and empty rows are never listed", {trash, zero, a}, {{a}, std::nullopt}},
      {"a big row that does not come back is never on top",
       {TodayRow{"Big", 1000, false}, a},
       {{a}, List::Summary{1, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(R::reclaimList(c.rows), c.list);
  }
  EXPECT_EQ(R::summaryTitle(1), "1 more group to look at first");
  EXPECT_EQ(R::summaryTitle(2), "2 more groups to look at first");
}

// The limit is exclusive: exactly 20 billion bytes goes ahead without asking, and one byte more
// asks.
TEST(TodayRules, ReclaimAsksFirstOnlyAboveTwentyGigabytes) {
  EXPECT_FALSE(R::reclaimAsksFirst(20'000'000'000ULL));
  EXPECT_TRUE(R::reclaimAsksFirst(20'000'000'001ULL));
  TodayFacts value = facts(SweepStage::results, {tile(Kind::developer, 20'000'000'001ULL)});
  value.selection = {Kind::developer};
  // The limit is decimal but the text divides by 1024 three times, so 20'000'000'001 bytes reads
  // as 18.6 GB and not 20.
  EXPECT_EQ(R::confirmTitle(value), "Move 18.6 GB to the Trash?");
}

TEST(TodayRules, ConfirmationNamesTheTickedKindsButNeverTheTrash) {
  TodayFacts value =
      facts(SweepStage::results, {tile(Kind::developer, 5), tile(Kind::appCaches, 6),
                                  tile(Kind::redownloads, 7, {{"local_llm_models", 7}}), tile(Kind::trash, 8)});
  // App caches stay unticked and the Trash is ticked, so the message has to drop both, each for a
  // different reason.
  value.selection = {Kind::developer, Kind::redownloads, Kind::trash};
  // The Trash items the reclaim will make, as the Sweep planned them.
  value.tiles[2].plannedItems = {{"local_llm_models", 3}};
  // The count of 3 comes from the redownloads tile alone, as the developer tile has no planned
  // items here. The Trash adds neither a name nor a number.
  EXPECT_EQ(
      R::confirmMessage(value),
      "3 items in Developer junk, AI models you can re-download. They rebuild or download again on their own, and "
      "everything can go back from Activity until the Trash is emptied.");
  // 5 and 7 make 12. The ticked Trash tile's 8 bytes are left out of the button as well.
  EXPECT_EQ(R::reclaimButtonTitle(value), "Reclaim " + bytes(12));
  // While the items are still being counted, the groups alone.
  value.tiles[2].plannedItems.reset();
  EXPECT_EQ(
      R::confirmMessage(value),
      "Developer junk, AI models you can re-download. They rebuild or download again on their own, and everything "
      "can go back from Activity until the Trash is emptied.");
}

TEST(TodayRules, ProgressRows) {
  TodayFacts value = facts(SweepStage::sweeping);
  // A kind can be in one map, in both or in neither. Developer is in both, with a fraction of 0.3
  // and a finished amount of zero.
  value.moduleFractions = {{Kind::appCaches, 0.4}, {Kind::installers, 0}, {Kind::developer, 0.3}};
  value.finished = {{Kind::developer, 0}, {Kind::redownloads, 2048}};
  struct Case {
    Kind kind;
    TodayProgressPhase phase;
    QString value;
  };
  // A finished amount outranks the fraction, so developer is done and reads "nothing" for its zero
  // bytes. Redownloads is done without any fraction, and Trash, which is in neither map, waits.
  const std::vector<Case> cases = {
      {Kind::appCaches, TodayProgressPhase::reading, QString::fromUtf8("reading\u2026")},
      {Kind::installers, TodayProgressPhase::waiting, "waiting"},  // a fraction of exactly 0
      {Kind::developer, TodayProgressPhase::done, "nothing"},      // finished below a fraction of 1
      {Kind::redownloads, TodayProgressPhase::done, bytes(2048)},
      {Kind::trash, TodayProgressPhase::waiting, "waiting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SweepTile::rawValue(c.kind));
    EXPECT_EQ(R::progressPhase(value, c.kind), c.phase);
    EXPECT_EQ(R::progressValue(value, c.kind), c.value);
  }
  EXPECT_EQ(R::progressEntries().front().kind, Kind::appCaches);
  // Each place names the kinds as its own words give them.
  QStringList titles;
  for (const TodayProgressEntry& entry : R::progressEntries()) titles << QString::fromUtf8(entry.title);
  // The comparison fixes the order as well as the words. These titles differ from those elsewhere:
  // the kind called "Developer" here is "Developer junk" in the confirmation and "Build products &
  // tool caches" in the list.
  EXPECT_EQ(titles, (QStringList{"App caches", "Installers already used", "Developer", "Downloads apps fetch again",
                                 "Leftovers of removed apps", "Trash"}));
  // Without a known provider the sentence falls back to a general phrase, so it still reads whole.
  EXPECT_EQ(R::suggestionTail(std::nullopt), " more suggested by your assistant");
  EXPECT_EQ(R::suggestionTail(IntelligenceProvider::codex), " more suggested by Codex");
}

TEST(TodayRules, CentreNoteAndFreeFigure) {
  StorageReport storage;
  storage.totalCapacity = 1000;
  storage.available = 300;
  EXPECT_EQ(R::freeBytes(storage), 300u);

  TodayFacts value = facts(SweepStage::results, {tile(Kind::developer, 64)});
  value.storage = storage;
  EXPECT_EQ(R::centreNote(value), std::nullopt);  // nothing ticked
  // The note adds up what is ticked, so it appears only now, though the tile was there before.
  value.selection = {Kind::developer};
  EXPECT_EQ(R::centreNote(value), (TodayCentreNote{"+" + bytes(64) + " after Reclaim", TodayCentreNote::Tone::accent}));
  // The tick is still set, but once the Sweep is done there is no Reclaim to announce and the note
  // must go.
  value.stage = SweepStage::done;
  EXPECT_EQ(R::centreNote(value), std::nullopt);
}

TEST(TodayRules, ShortLegendLabels) {
  // The ending of the home label matters: "at least" and "about" become different signs, and the
  // bare label gets none. The unread rest also stays visible in the short form. Labels such as
  // Apps, Free and Used come back unchanged.
  const std::vector<std::pair<QString, QString>> cases = {
      {"Your home folder, at least", QString::fromUtf8("Home \u2265")},
      {"Your home folder, about", QString::fromUtf8("Home \u2248")},
      {"Your home folder", "Home"},
      {"System and the unread rest", "System + unread"},
      {"System & everything else", "System"},
      {"Apps", "Apps"},
      {"Free", "Free"},
      {"Used", "Used"},
  };
  for (const auto& [label, shown] : cases) EXPECT_EQ(R::shortLegendLabel(label), shown) << label.toStdString();
}

TEST(TodayRules, CardList) {
  using S = TodayCardSlot;
  using E = TodayCardEntry;
  // The arguments are the number of extra cards, then whether there is a departed app, then
  // whether there are leftovers. Recent moves closes the list even when nothing else is in it.
  EXPECT_EQ(R::cardList(0, false, false), (std::vector<E>{{S::recentMoves}}));
  // Both flags are set, yet only the departed app gets a slot: it takes precedence over the
  // leftovers card.
  EXPECT_EQ(R::cardList(2, true, true),
            (std::vector<E>{{S::extra, 0}, {S::extra, 1}, {S::departedApp}, {S::recentMoves}}));
  // The removed-app card goes after the second extra card, so a third extra moves below it. Extras
  // keep their index, which tells the screen which one to draw.
  EXPECT_EQ(R::cardList(3, true, false),
            (std::vector<E>{{S::extra, 0}, {S::extra, 1}, {S::departedApp}, {S::extra, 2}, {S::recentMoves}}));
  EXPECT_EQ(R::cardList(3, false, true),
            (std::vector<E>{{S::extra, 0}, {S::extra, 1}, {S::leftovers}, {S::extra, 2}, {S::recentMoves}}));
  EXPECT_EQ(R::cardList(3, false, false),
            (std::vector<E>{{S::extra, 0}, {S::extra, 1}, {S::extra, 2}, {S::recentMoves}}));

  // Only a removed app that left more than a small trace makes the card.
  auto leftovers = [](uint64_t bytes) {
    // The tile's bytes and the single orphan's bytes are set to the same amount, so the cases
    // below differ only in which side of the limit they fall on.
    SweepTile value = tile(Kind::leftovers, bytes);
    value.orphans.push_back({"org.gone.Editor", 1, bytes});
    return value;
  };
  EXPECT_FALSE(R::hasLeftoversCard(facts(SweepStage::results, {tile(Kind::leftovers, 0)})));
  EXPECT_FALSE(R::hasLeftoversCard(facts(SweepStage::results, {leftovers(kSmallLeftBehindBytes - 1)})));
  // The limit is inclusive: exactly kSmallLeftBehindBytes makes the card, and one byte less
  // doesn't.
  EXPECT_TRUE(R::hasLeftoversCard(facts(SweepStage::results, {leftovers(kSmallLeftBehindBytes)})));
  EXPECT_EQ(R::leftoversCardTitle(1), "1 removed app left files behind");
  // Zero takes the plural, so the singular form must be chosen for exactly one and not for
  // anything below two.
  EXPECT_EQ(R::leftoversCardTitle(0), "0 removed apps left files behind");
  EXPECT_EQ(R::leftoversCardTitle(2), "2 removed apps left files behind");
}

TEST(TodayRules, RecentMovesCountTheLastThirtyDaysStillInTheTrash) {
  const Date now = Date::fromSeconds(10'000'000);
  auto entry = [](double date, std::vector<std::pair<uint64_t, bool>> items) {
    JournalEntry value;
    value.date = Date::fromSeconds(date);
    for (const auto& [bytes, restored] : items) {
      TrashedItem item;
      item.bytes = bytes;
      item.restored = restored;
      value.items.push_back(item);
    }
    return value;
  };
  // 2'592'000 seconds are 30 days of 86'400. A move exactly that old still counts, and one a
  // second older doesn't, so 100 is counted and 1000 is not.
  const double edge = 10'000'000 - 2'592'000;
  EXPECT_EQ(R::recentMovedBytes({entry(edge, {{100, false}}), entry(edge - 1, {{1000, false}})}, now), 100u);
  // Restored items are skipped one by one and not by entry: of 50 and 7 bytes in the same move
  // only the 7 still count. A move without items adds nothing.
  EXPECT_EQ(R::recentMovedBytes({entry(9'999'000, {{50, true}, {7, false}}), entry(9'999'500, {})}, now), 7u);
  EXPECT_EQ(R::recentMovedBytes({entry(9'999'000, {{50, true}})}, now), 0u);
  // The arguments are the moved bytes, the bytes still in the Trash and the number of moves. When
  // the first two are equal every item can go back; when fewer remain, only those can; with none
  // left, the space is already free.
  EXPECT_EQ(R::recentMovesFooter(0, 0, 0),
            QString::fromUtf8("Nothing yet \u2014 everything you reclaim lands here first."));
  EXPECT_EQ(R::recentMovesFooter(1, 1, 1), "Every item can go back from Activity.");
  EXPECT_EQ(R::recentMovesFooter(2, 1, 1),
            QString::fromUtf8("What\u2019s still in the Trash can go back from Activity."));
  EXPECT_EQ(R::recentMovesFooter(2, 0, 1),
            QString::fromUtf8("The Trash was emptied since \u2014 that space is free now."));
  // Three moves today, all put back: nothing counts, and it is not "nothing yet".
  const std::vector<JournalEntry> allBack = {entry(9'999'000, {{50, true}}), entry(9'999'100, {{70, true}}),
                                             entry(9'999'200, {{20, true}, {30, true}})};
  EXPECT_EQ(R::recentMovedBytes(allBack, now), 0u);
  // Moves are counted, not items: the last one holds two items, so four items give a count of 3.
  // Restored moves count here although they add no bytes.
  EXPECT_EQ(R::recentMoveCount(allBack, now), 3);
  // The count uses the same 30-day edge as the bytes, so the restored move on the edge counts and
  // the later-listed older one doesn't.
  EXPECT_EQ(R::recentMoveCount({entry(edge, {{1, true}}), entry(edge - 1, {{1, false}})}, now), 1);
  // The inputs come to 0, 0 and 3. Both byte figures match those of an empty history, so only the
  // number of moves separates "put back" from "nothing yet".
  EXPECT_EQ(R::recentMovesFooter(R::recentMovedBytes(allBack, now), R::recentInTrashBytes(allBack, now),
                                 R::recentMoveCount(allBack, now)),
            "Everything moved in these 30 days was put back. Activity lists each move.");
}

}  // namespace
}  // namespace bm
