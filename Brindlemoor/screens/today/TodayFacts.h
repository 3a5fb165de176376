#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assistant/IntelligenceProvider.h"
#include "disk/StorageReport.h"
#include "model/StorageBar.h"
#include "platform/Date.h"
#include "sweep/BMSweepStages.h"
#include "sweep/SweepRecord.h"
#include "sweep/SweepStage.h"
#include "sweep/SweepTile.h"
#include "vault/JournalEntry.h"

namespace bm {

// Everything the Today page reads of the window's models, as one value taken
// whenever one of them changes. The page shows only what follows from it.
struct TodayFacts {
  using Kind = SweepTile::Kind;

  // The Sweep.
  SweepStage stage = SweepStage::idle;
  std::vector<SweepTile> tiles;
  std::optional<SweepRecord> lastRecord;
  std::set<Kind> selection;
  uint64_t reclaimedBytes = 0;
  // What the last reclaim moved, once every item of it came back (a Put
  // Back from Activity leaves reclaimedBytes as it was).
  std::optional<uint64_t> allPutBackBytes;
  double fraction = 0;
  std::optional<double> lastDuration;
  std::optional<Date> startedAt;
  std::map<Kind, double> moduleFractions;
  std::map<Kind, uint64_t> finished;  // the kinds that finished measuring, with their bytes
  BMSweepStages stages;

  // The scan model's storage and home figures.
  std::optional<StorageReport> storage;
  std::vector<StorageBarPiece> segments;
  std::string homeSummary;

  // The assistant and the companion.
  uint64_t movableSuggestionBytes = 0;
  std::optional<IntelligenceProvider> provider;
  bool hasDepartedApp = false;

  // What went to the Trash in the last 30 days and is still there.
  uint64_t recentMovedBytes = 0;
  uint64_t recentInTrashBytes = 0;  // of those, what is still in the Trash
  int64_t recentMoves = 0;          // the moves of those 30 days, put back or not

  Date now;

  bool operator==(const TodayFacts&) const = default;
};

// One line of the Sweep card's list.
struct TodayRow {
  std::string title;
  uint64_t bytes = 0;
  bool comesBack = false;
  bool operator==(const TodayRow&) const = default;
};

// The control at the bottom of the page.
enum class TodayBottomKind { stop, again, orb };

// What the Sweep card shows.
enum class TodaySweepCardState { measuring, moved, ready, lastSweep, empty };

// The Sweep card's list cut down: up to three rows that come back, then one
// summary of the rest.
struct TodayReclaimList {
  struct Summary {
    size_t count = 0;
    uint64_t bytes = 0;
    bool operator==(const Summary&) const = default;
  };
  std::vector<TodayRow> top;
  std::optional<Summary> summary;
  bool operator==(const TodayReclaimList&) const = default;
};

// One row of the list shown while a Sweep measures.
struct TodayProgressEntry {
  SweepTile::Kind kind;
  const char* title;
  const char* detail;  // nothing: none
};

enum class TodayProgressPhase { waiting, reading, done };

// What a card of the lower row is.
enum class TodayCardSlot { extra, departedApp, leftovers, recentMoves };
struct TodayCardEntry {
  TodayCardSlot slot;
  size_t extraIndex = 0;  // extra cards only
  bool operator==(const TodayCardEntry&) const = default;
};

// The third line under the free figure.
struct TodayCentreNote {
  enum class Tone { accent, tertiary };
  QString text;
  Tone tone;
  bool operator==(const TodayCentreNote&) const = default;
};

// The rules of the Today page: pure, so every state can be checked without
// widgets.
namespace TodayRules {

inline constexpr uint64_t confirmAbove = 20'000'000'000ULL;
inline constexpr int64_t recentWindowSeconds = 2'592'000;  // 30 days

// The frame and the bottom control.
bool canSweepAgain(const TodayFacts& facts);
bool showsStageCards(const TodayFacts& facts);
std::optional<QString> quickSummary(const TodayFacts& facts);
std::optional<double> quickDuration(const TodayFacts& facts);
TodayBottomKind bottomKind(const TodayFacts& facts);
std::optional<double> stopFraction(const TodayFacts& facts);
QString stopLabel(const TodayFacts& facts);
QString stopHelp();
bool orbEnabled(const TodayFacts& facts);

// The Sweep card.
TodaySweepCardState sweepCardState(const TodayFacts& facts);
QString sweepCardHeading(const TodayFacts& facts);
QString sweepCardExplanation(const TodayFacts& facts);
std::vector<TodayRow> sweepCardRows(const TodayFacts& facts);
// Whether the list shows (the moved state without tiles has none).
bool showsList(const TodayFacts& facts);
bool showsReclaimArea(const TodayFacts& facts);
bool showsReclaimButtons(const TodayFacts& facts);
TodayReclaimList reclaimList(const std::vector<TodayRow>& rows);
QString summaryTitle(size_t count);
// True: ask first; false: reclaim at once.
bool reclaimAsksFirst(uint64_t selectedBytes);
QString reclaimButtonTitle(const TodayFacts& facts);
QString confirmTitle(const TodayFacts& facts);
QString confirmMessage(const TodayFacts& facts);

// The rows while a Sweep measures.
const std::array<TodayProgressEntry, 6>& progressEntries();
TodayProgressPhase progressPhase(const TodayFacts& facts, SweepTile::Kind kind);
QString progressValue(const TodayFacts& facts, SweepTile::Kind kind);
// " more suggested by Claude Code", after the byte text.
QString suggestionTail(std::optional<IntelligenceProvider> provider);

// The ring, its centre and the legend.
uint64_t freeBytes(const StorageReport& storage);
bool resultsOnScreen(const TodayFacts& facts);
std::optional<TodayCentreNote> centreNote(const TodayFacts& facts);
QString shortLegendLabel(const QString& label);

// What the last reclaim (its journal entry) moved once all of it came back;
// nothing while any of it is in the Trash, or while an earlier reclaim still
// counts in the reclaimed bytes.
std::optional<uint64_t> allPutBackBytes(const std::optional<JournalEntry>& lastReclaim, uint64_t reclaimedBytes);

// The cards row.
std::vector<TodayCardEntry> cardList(size_t extraCards, bool departedApp, bool leftoversTile);
bool hasLeftoversCard(const TodayFacts& facts);
uint64_t recentMovedBytes(const std::vector<JournalEntry>& nonEmptyEntries, Date now);
// Of the bytes above, those still in the Trash (not emptied since).
uint64_t recentInTrashBytes(const std::vector<JournalEntry>& nonEmptyEntries, Date now);
// The moves of the last 30 days, whatever became of them.
int64_t recentMoveCount(const std::vector<JournalEntry>& nonEmptyEntries, Date now);
QString leftoversCardTitle(int64_t apps);
QString recentMovesFooter(uint64_t bytes, uint64_t inTrashBytes, int64_t moves);

}  // namespace TodayRules
}  // namespace bm
