/*
 * Decides what the Today screen says and shows, as functions that keep no state between calls: the
 * facts, and the time where it matters, come in as arguments. sweepCardState is the centre of the
 * Sweep card; heading, explanation, rows, list and reclaim area each switch on its answer, which
 * keeps them in step. bottomKind does the same for the control at the bottom, with stopFraction
 * and stopLabel filling in its stop form. The rest covers the reclaim texts, the progress list,
 * the ring's note and legend labels, and the choice of summary cards.
 */
#include "screens/today/TodayFacts.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>

#include "base/SaturatingAdd.h"
#include "model/RelativeTimeText.h"
#include "platform/NumberText.h"
#include "screens/reviews/ReviewKit.h"
#include "screens/today/TodayWords.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepTileWords.h"

namespace bm::TodayRules {

using Kind = SweepTile::Kind;
using Phase = BMSweepStages::Phase;

namespace {

// Asks about the full scan and the AI review only; bottomKind tests the sweeping stage separately.
bool stageCardsRun(const BMSweepStages& stages) {
  return stages.full.isRunning() || stages.ai.isRunning();
}

// The moved state's heading: what went to the Trash, or, once all of it
// was put back, what was moved and that it came back, in Activity's words.
QString movedHeading(const TodayFacts& facts) {
  // The put-back figure wins over reclaimedBytes whenever it is set.
  if (facts.allPutBackBytes)
    return TodayWords::tr("%1 moved \u00b7 all came back").arg(byteText(*facts.allPutBackBytes));
  return TodayWords::tr("%1 went to the Trash").arg(byteText(facts.reclaimedBytes));
}

}  // namespace

// Something moved is enough even when no tile is left, so the offer survives a reclaim that took
// everything. Results with neither tiles nor moves fall through to the orb in bottomKind.
bool canSweepAgain(const TodayFacts& facts) {
  return facts.stage == SweepStage::results && (!facts.tiles.empty() || facts.reclaimedBytes != 0);
}

// Stage cards need a started run that is not complete yet; in the idle and reclaiming stages they
// stay hidden whatever the stages say.
bool showsStageCards(const TodayFacts& facts) {
  return facts.stages.startedAt.has_value() && !facts.stages.isComplete() &&
         (facts.stage == SweepStage::sweeping || facts.stage == SweepStage::results);
}

// What is still ready comes before what was moved: with 2 GB ready and 1 GB already in the Trash
// the line speaks of the 2 GB. Nothing is said while the quick stage waits or the Sweep is under
// way.
std::optional<QString> quickSummary(const TodayFacts& facts) {
  if (facts.stages.quick.kind == Phase::Kind::waiting) return std::nullopt;
  if (facts.stage == SweepStage::sweeping) return std::nullopt;
  if (const uint64_t ready = SweepTotals::readyBytes(facts.tiles); ready > 0)
    return TodayWords::tr("%1 can come back").arg(byteText(ready));
  if (facts.reclaimedBytes > 0) return movedHeading(facts);
  return std::nullopt;
}

// Gives a figure only when the whole of the last reclaim came back; a partial return yields
// nothing.
std::optional<uint64_t> allPutBackBytes(const std::optional<JournalEntry>& lastReclaim, uint64_t reclaimedBytes) {
  const auto back = SweepTotals::lastReclaimPutBack(lastReclaim, reclaimedBytes);
  if (!back || !back->allCameBack()) return std::nullopt;
  return back->movedBytes;
}

// A duration belongs to a finished quick stage alone; in any other phase lastDuration is held
// back.
std::optional<double> quickDuration(const TodayFacts& facts) {
  if (facts.stages.quick.kind != Phase::Kind::done) return std::nullopt;
  return facts.lastDuration;
}

// The order matters. The full scan or the AI review can run while the stage is already results, so
// stop has to be tested before again, or a running stage could not be stopped from here.
TodayBottomKind bottomKind(const TodayFacts& facts) {
  if (facts.stage == SweepStage::sweeping) return TodayBottomKind::stop;
  if (stageCardsRun(facts.stages)) return TodayBottomKind::stop;
  if (canSweepAgain(facts)) return TodayBottomKind::again;
  return TodayBottomKind::orb;
}

// Tests in the same order as stopLabel, so the progress and the words describe the same stage. If
// the full scan and the AI review both run, the full scan is the one shown.
std::optional<double> stopFraction(const TodayFacts& facts) {
  if (facts.stage == SweepStage::sweeping) return facts.fraction;
  if (facts.stages.full.isRunning()) return facts.stages.full.fraction;
  if (facts.stages.ai.isRunning()) return facts.stages.ai.fraction;
  return std::nullopt;
}

// The last case is not tested: the label is meant for when bottomKind says stop, and then only the
// AI review is left.
QString stopLabel(const TodayFacts& facts) {
  if (facts.stage == SweepStage::sweeping) return TodayWords::tr("Stop \u2014 keep what\u2019s found so far");
  if (facts.stages.full.isRunning()) return TodayWords::tr("Stop the full scan");
  return TodayWords::tr("Stop the AI review");
}

QString stopHelp() {
  return TodayWords::tr("What was found so far stays. Nothing after this stage starts on its own.");
}

bool orbEnabled(const TodayFacts& facts) {
  return facts.stage != SweepStage::sweeping && facts.stage != SweepStage::reclaiming;
}

// The first match wins. Later functions rely on two consequences: moved occurs only in the results
// stage, and lastSweep only with a record that has tiles.
TodaySweepCardState sweepCardState(const TodayFacts& facts) {
  if (facts.stage == SweepStage::sweeping) return TodaySweepCardState::measuring;
  // Tested before the tiles, since tiles that are not ready may remain after a reclaim. With 3 GB
  // moved and 0 bytes ready the card says moved; with a single byte still ready it goes on to
  // ready.
  if (facts.stage == SweepStage::results && SweepTotals::readyBytes(facts.tiles) == 0 && facts.reclaimedBytes != 0)
    return TodaySweepCardState::moved;
  if (!facts.tiles.empty()) return TodaySweepCardState::ready;
  if (facts.stage == SweepStage::idle && facts.lastRecord && !facts.lastRecord->tiles.empty())
    return TodaySweepCardState::lastSweep;
  return TodaySweepCardState::empty;
}

QString sweepCardHeading(const TodayFacts& facts) {
  switch (sweepCardState(facts)) {
    case TodaySweepCardState::measuring:
      return TodayWords::tr("Looking for what can come back");
    case TodaySweepCardState::moved:
      return movedHeading(facts);
    case TodaySweepCardState::ready:
      return TodayWords::tr("%1 can come back").arg(byteText(SweepTotals::readyBytes(facts.tiles)));
    case TodaySweepCardState::lastSweep:
      // lastRecord needs no check here, because sweepCardState returns lastSweep only when it is
      // set.
      return TodayWords::tr("%1 could come back").arg(byteText(facts.lastRecord->comingBackBytes()));
    case TodaySweepCardState::empty:
      return TodayWords::tr("See what\u2019s filling this computer");
  }
  return {};
}

QString sweepCardExplanation(const TodayFacts& facts) {
  switch (sweepCardState(facts)) {
    case TodaySweepCardState::measuring:
      return TodayWords::tr("Caches, build products, installers and leftovers. Nothing moves while it reads.");
    case TodaySweepCardState::moved:
      // Comes before the running stages: once everything was put back, the advice to put it back
      // from Activity would no longer fit.
      if (facts.allPutBackBytes) return TodayWords::tr("All put back: nothing of it is in the Trash now.");
      if (stageCardsRun(facts.stages))
        return TodayWords::tr(
            "The Sweep is still reading \u2014 more appears here as it\u2019s found. Put back from Activity at any "
            "time.");
      return TodayWords::tr("Put it back from Activity at any time.");
    case TodaySweepCardState::ready: {
      // unreadKinds wants only the kinds, so the byte counts of the finished ones are dropped.
      SweepTotals::KindSet finished;
      for (const auto& [kind, bytes] : facts.finished) finished.insert(kind);
      const std::vector<SweepTile::Kind> unread =
          SweepTotals::unreadKinds(facts.stage, facts.moduleFractions, finished);
      // Unread kinds mean the Sweep ended early, so the card names them instead of giving its
      // usual explanation.
      if (!unread.empty()) {
        std::vector<std::string> names;
        for (SweepTile::Kind kind : unread) {
          // The group's wording hangs on a tile, so a bare tile with just its kind set stands in
          // for the one that was never read.
          SweepTile tile;
          tile.kind = kind;
          names.push_back(SweepTileWords::reclaimGroupText(tile.reclaimGroup()).toStdString());
        }
        return TodayWords::tr("Stopped part-way: %1 went unread. Sweep again to read everything.")
            .arg(SweepTileWords::nameList(names));
      }
      return TodayWords::tr("Caches, build products and used installers \u2014 nothing you made.");
    }
    case TodaySweepCardState::lastSweep: {
      // Whole seconds, cut toward zero.
      const auto seconds = static_cast<int64_t>(std::trunc(facts.lastRecord->date.secondsSince1970));
      return TodayWords::tr("As of the Sweep %1. Sweep again to confirm.")
          .arg(QString::fromStdString(relativeTimeText(seconds, facts.now)));
    }
    case TodaySweepCardState::empty:
      return TodayWords::tr(
          "Sweep reads caches, developer files, models, installers and leftovers, and shows what can safely go "
          "to the Trash. Nothing moves until you choose.");
  }
  return {};
}

// Live tiles feed the ready and moved states, the stored record feeds lastSweep. While measuring,
// and in the empty state, there are no rows.
std::vector<TodayRow> sweepCardRows(const TodayFacts& facts) {
  std::vector<TodayRow> rows;
  switch (sweepCardState(facts)) {
    case TodaySweepCardState::ready:
    case TodaySweepCardState::moved:
      // What "can come back" counts: the heading is these rows' sum.
      for (const SweepTile& tile : facts.tiles)
        rows.push_back({SweepTileWords::title(tile).toStdString(), tile.bytes, SweepTotals::isReadyKind(tile.kind)});
      break;
    case TodaySweepCardState::lastSweep:
      // The record carries its own comesBack flag, so an old Sweep is shown as it was judged then.
      for (const SweepRecord::Tile& tile : facts.lastRecord->tiles)
        rows.push_back({SweepTileWords::recordedTitle(tile.title).toStdString(), tile.bytes, tile.comesBack});
      break;
    default:
      break;
  }
  return rows;
}

bool showsList(const TodayFacts& facts) {
  switch (sweepCardState(facts)) {
    case TodaySweepCardState::ready:
    case TodaySweepCardState::lastSweep:
      return true;
    case TodaySweepCardState::moved:
      // After a reclaim the list stays only if tiles remain to be listed.
      return !facts.tiles.empty();
    default:
      return false;
  }
}

bool showsReclaimArea(const TodayFacts& facts) {
  switch (sweepCardState(facts)) {
    case TodaySweepCardState::moved:
      return true;
    case TodaySweepCardState::ready:
      // Ready already means there are tiles, so this comes down to the stage: tiles present while
      // reclaiming give the ready state but no reclaim area.
      return canSweepAgain(facts);
    default:
      return false;
  }
}

bool showsReclaimButtons(const TodayFacts& facts) {
  return SweepTotals::hasSweepableBytes(facts.tiles);
}

// Splits the rows into up to three that come back, in the order given, and one summary of the
// others. Rows of 0 bytes drop out first. With A (5 GB, comes back), B (0 bytes), C (2 GB, does
// not) and D (1 GB, comes back), A and D are on top and the summary holds one group of 2 GB.
TodayReclaimList reclaimList(const std::vector<TodayRow>& rows) {
  std::vector<TodayRow> kept;
  for (const TodayRow& row : rows)
    if (row.bytes != 0 && row.title != "Already in your Trash") kept.push_back(row);
  TodayReclaimList list;
  for (const TodayRow& row : kept)
    if (row.comesBack && list.top.size() < 3) list.top.push_back(row);
  TodayReclaimList::Summary rest;
  for (const TodayRow& row : kept) {
    bool isTop = false;
    // Rows are told apart by title, so the split relies on titles being distinct.
    for (const TodayRow& top : list.top) isTop = isTop || top.title == row.title;
    if (isTop) continue;
    ++rest.count;
    // The sum stops at the largest value instead of wrapping round to a small one.
    rest.bytes = saturatingAdd(rest.bytes, row.bytes);
  }
  // No summary at all, rather than one of zero groups, when the top rows are everything.
  if (rest.count > 0) list.summary = rest;
  return list;
}

QString summaryTitle(size_t count) {
  const int groups = static_cast<int>(count);
  return TodayWords::tr("%n more group(s) to look at first", nullptr, groups);
}

// Strictly above the limit: a selection of exactly confirmAbove goes ahead without asking.
bool reclaimAsksFirst(uint64_t selectedBytes) {
  return selectedBytes > confirmAbove;
}

// Uses the same selectedBytes as confirmTitle and centreNote, so button, question and the ring's
// note show one figure.
QString reclaimButtonTitle(const TodayFacts& facts) {
  return TodayWords::tr("Reclaim %1").arg(byteText(SweepTotals::selectedBytes(facts.tiles, facts.selection)));
}

QString confirmTitle(const TodayFacts& facts) {
  return TodayWords::tr("Move %1 to the Trash?")
      .arg(byteText(SweepTotals::selectedBytes(facts.tiles, facts.selection)));
}

QString confirmMessage(const TodayFacts& facts) {
  QStringList names;
  for (const SweepTile& tile : SweepTotals::selectedTiles(facts.tiles, facts.selection))
    names << SweepTileWords::reclaimGroupText(tile.reclaimGroup());
  // The same items the Cleanup bar counts, and the result after; the groups
  // alone while the items are not counted yet. Grouped as every count of
  // the app is; the count still picks the form.
  const std::optional<int64_t> items = SweepTotals::itemsToMove(facts.tiles, facts.selection);
  if (!items)
    return TodayWords::tr(
               "%1. They rebuild or download again on their own, and everything can go back from Activity until "
               "the Trash is emptied.")
        .arg(names.join(", "));
  // The number handed to tr only picks the plural form and has to fit an int, hence the clamp; the
  // text itself shows the full count through %1. Three billion items would pick the form for
  // INT_MAX yet still be written out in full. Both arguments go into one arg call, so a percent
  // sign in a group's name is not taken for a placeholder.
  return TodayWords::tr(
             "%1 item(s) in %2. They rebuild or download again on their own, and everything can go back from "
             "Activity until the Trash is emptied.",
             nullptr, static_cast<int>(std::min<int64_t>(*items, INT_MAX)))
      .arg(QString::fromStdString(numberText::grouped(*items)), names.join(", "));
}

// The macros only mark the words for translation and leave the English literals in the table.
// Whoever shows an entry has to translate it, which also keeps the static table from freezing a
// language.
const std::array<TodayProgressEntry, 6>& progressEntries() {
  static const std::array<TodayProgressEntry, 6> entries = {{
      {Kind::appCaches, QT_TRANSLATE_NOOP("TodayWords", "App caches"), nullptr},
      {Kind::installers, QT_TRANSLATE_NOOP("TodayWords", "Installers already used"), nullptr},
      // What the developer kind holds here: editors' and compilers' caches
      // (npm, pip and Cargo are among the downloads apps fetch again).
      {Kind::developer, QT_TRANSLATE_NOOP("TodayWords", "Developer"),
       QT_TRANSLATE_NOOP("TodayWords", "VS Code, JetBrains, ccache\u2026")},
      {Kind::redownloads, QT_TRANSLATE_NOOP("TodayWords", "Downloads apps fetch again"), nullptr},
      {Kind::leftovers, QT_TRANSLATE_NOOP("TodayWords", "Leftovers of removed apps"), nullptr},
      {Kind::trash, QT_TRANSLATE_NOOP("TodayWords", "Trash"), nullptr},
  }};
  return entries;
}

TodayProgressPhase progressPhase(const TodayFacts& facts, Kind kind) {
  // Finished wins over any fraction still recorded for the kind.
  if (facts.finished.count(kind)) return TodayProgressPhase::done;
  const auto fraction = facts.moduleFractions.find(kind);
  // A recorded fraction of 0 still counts as waiting; reading begins with the first progress above
  // it.
  if (fraction != facts.moduleFractions.end() && fraction->second > 0) return TodayProgressPhase::reading;
  return TodayProgressPhase::waiting;
}

QString progressValue(const TodayFacts& facts, Kind kind) {
  switch (progressPhase(facts, kind)) {
    case TodayProgressPhase::done: {
      // at cannot fail here, since done means that the kind is in finished. A kind that finished
      // with 0 bytes reads "nothing".
      const uint64_t bytes = facts.finished.at(kind);
      return bytes > 0 ? byteText(bytes) : TodayWords::tr("nothing");
    }
    case TodayProgressPhase::reading:
      return TodayWords::tr("reading\u2026");
    case TodayProgressPhase::waiting:
      return TodayWords::tr("waiting");
  }
  return {};
}

// The text begins with a space because it continues a line; without a provider it speaks of "your
// assistant".
QString suggestionTail(std::optional<IntelligenceProvider> provider) {
  const QString name = provider ? QString::fromUtf8(displayName(*provider)) : TodayWords::tr("your assistant");
  return TodayWords::tr(" more suggested by %1").arg(name);
}

uint64_t freeBytes(const StorageReport& storage) {
  return storage.available;
}

bool resultsOnScreen(const TodayFacts& facts) {
  return canSweepAgain(facts);
}

// Gives a note only when there is a storage report, results are on screen and something is
// selected. For none, TodayCapacity hides the note's line.
std::optional<TodayCentreNote> centreNote(const TodayFacts& facts) {
  if (!facts.storage) return std::nullopt;
  const uint64_t selected = SweepTotals::selectedBytes(facts.tiles, facts.selection);
  if (resultsOnScreen(facts) && selected != 0)
    return TodayCentreNote{TodayWords::tr("+%1 after Reclaim").arg(byteText(selected)), TodayCentreNote::Tone::accent};
  return std::nullopt;
}

// Matches without regard to case and returns the label unchanged when no needle fits.
QString shortLegendLabel(const QString& label) {
  const QString lower = label.toLower();
  // The order decides, as the first needle found wins. A label such as "Home, about" contains both
  // ", about" and "home" and must meet the more telling one first; likewise "unread" has to stand
  // before "system".
  static const std::pair<const char*, const char*> tests[] = {
      {"reserved", QT_TRANSLATE_NOOP("TodayWords", "Reserved")},
      {"at least", QT_TRANSLATE_NOOP("TodayWords", "Home \u2265")},
      {", about", QT_TRANSLATE_NOOP("TodayWords", "Home \u2248")},
      {"unread", QT_TRANSLATE_NOOP("TodayWords", "System + unread")},
      {"home", QT_TRANSLATE_NOOP("TodayWords", "Home")},
      {"system", QT_TRANSLATE_NOOP("TodayWords", "System")},
      {"free", QT_TRANSLATE_NOOP("TodayWords", "Free")},
      {"app", QT_TRANSLATE_NOOP("TodayWords", "Apps")},
  };
  for (const auto& [needle, shown] : tests)
    if (lower.contains(QString::fromUtf8(needle))) return TodayWords::tr(shown);
  return label;
}

// Two extra cards lead, then the departed app or else the leftovers, then the other extras, and
// the recent moves close the list. One extra card with leftovers and no departed app gives extra
// 0, leftovers, recent moves. The list may be longer than the row shows; TodayCardsRow cuts it.
std::vector<TodayCardEntry> cardList(size_t extraCards, bool departedApp, bool leftoversTile) {
  std::vector<TodayCardEntry> list;
  const size_t leading = std::min<size_t>(extraCards, 2);
  for (size_t i = 0; i < leading; ++i) list.push_back({TodayCardSlot::extra, i});
  if (departedApp)
    list.push_back({TodayCardSlot::departedApp});
  else if (leftoversTile)
    list.push_back({TodayCardSlot::leftovers});
  for (size_t i = leading; i < extraCards; ++i) list.push_back({TodayCardSlot::extra, i});
  list.push_back({TodayCardSlot::recentMoves});
  return list;
}

// TodayCardsRow asks this both before filling the card and when listing it, so a listed card has
// fresh texts.
bool hasLeftoversCard(const TodayFacts& facts) {
  const SweepTile* tile = SweepTotals::tileForKind(facts.tiles, Kind::leftovers);
  // Small traces alone make no removed app that left files behind.
  return tile && tile->bytes > 0 && tile->distinctAppCount() > 0;
}

namespace {

// Sums the items of entries inside the window, one exactly at its start included. One mode takes
// what was not restored, the other what inTrash() still confirms. Of three 1 GB items, one
// restored and one no longer in the Trash, the first gives 2 GB and the second 1 GB.
uint64_t recentBytes(const std::vector<JournalEntry>& nonEmptyEntries, Date now, bool onlyInTrash) {
  const Date since = now.addingSeconds(-static_cast<double>(recentWindowSeconds));
  uint64_t total = 0;
  for (const JournalEntry& entry : nonEmptyEntries) {
    // Skips rather than stops, so the entries may come in any order.
    if (entry.date < since) continue;
    for (const TrashedItem& item : entry.items)
      if (onlyInTrash ? item.inTrash() : !item.restored) total = saturatingAdd(total, item.bytes);
  }
  return total;
}

}  // namespace

uint64_t recentMovedBytes(const std::vector<JournalEntry>& nonEmptyEntries, Date now) {
  return recentBytes(nonEmptyEntries, now, false);
}

uint64_t recentInTrashBytes(const std::vector<JournalEntry>& nonEmptyEntries, Date now) {
  return recentBytes(nonEmptyEntries, now, true);
}

// Counts entries, not items, over the same window and whether or not they were put back; that lets
// recentMovesFooter tell "all returned" from "nothing yet".
int64_t recentMoveCount(const std::vector<JournalEntry>& nonEmptyEntries, Date now) {
  const Date since = now.addingSeconds(-static_cast<double>(recentWindowSeconds));
  return std::count_if(nonEmptyEntries.begin(), nonEmptyEntries.end(),
                       [&](const JournalEntry& entry) { return !(entry.date < since); });
}

QString leftoversCardTitle(int64_t apps) {
  const int removed = static_cast<int>(apps);
  return TodayWords::tr("%n removed app(s) left files behind", nullptr, removed);
}

QString recentMovesFooter(uint64_t bytes, uint64_t inTrashBytes, int64_t moves) {
  // Moves that all came back are not "nothing yet".
  if (bytes == 0 && moves > 0)
    return TodayWords::tr("Everything moved in these 30 days was put back. Activity lists each move.");
  if (bytes == 0) return TodayWords::tr("Nothing yet \u2014 everything you reclaim lands here first.");
  // From here on bytes is above 0, so an empty Trash means the moved items have left it for good.
  if (inTrashBytes == 0) return TodayWords::tr("The Trash was emptied since \u2014 that space is free now.");
  // With 2 GB moved and 1 GB still in the Trash only part can return; equal figures reach the last
  // line.
  if (inTrashBytes < bytes) return TodayWords::tr("What\u2019s still in the Trash can go back from Activity.");
  return TodayWords::tr("Every item can go back from Activity.");
}

}  // namespace bm::TodayRules
