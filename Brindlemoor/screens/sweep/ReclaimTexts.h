#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assistant/IntelligenceProvider.h"
#include "disk/StorageReport.h"
#include "model/ScanModelTypes.h"
#include "sweep/qt/SweepTrashWork.h"
#include "vault/PutBackReason.h"

namespace bm {

// The texts and figures of the Reclaim bar, the after-reclaim moment and the
// decision section, worked out from the models' values.
namespace sweepReclaim {

// The Reclaim bar.
struct BarInputs {
  bool moveInProgress = false;  // a move of ticked suggestions is under way
  size_t selectedSuggestions = 0;
  bool hasSweepableBytes = false;
  uint64_t reclaimedBytes = 0;
  size_t selectedTiles = 0;
};
bool showsBar(const BarInputs& in);
// "in 2 groups · 57 items", "· 1 group, 3 suggestions"; "in 2 groups" while
// the items are not counted yet (`items` none).
std::string selectionSummary(size_t groups, size_t suggestions, std::optional<int64_t> items);
std::string barFootnote(bool suggestionsTicked);
// Whether the scan model can take ticked suggestions: it is idle, or it
// shows the result of a move it can leave (no Put Back of it running).
bool scanTakesSuggestions(ScanStage stage, bool scanPuttingBack);
// Reclaim runs when something is ticked: the Sweep's tiles need nothing
// else, ticked suggestions need the scan model to take them.
bool reclaimEnabled(uint64_t sum, bool suggestionsTicked, bool scanTakesSuggestions);
// Why Reclaim waits, in place of the footnote; empty when it does not.
std::string reclaimWaitNote(uint64_t sum, bool suggestionsTicked, bool scanTakesSuggestions);
std::string suggestedByTitle(std::optional<IntelligenceProvider> provider);
// The same as the journal stores it.
std::string suggestedByLabel(std::optional<IntelligenceProvider> provider);
std::string sweepAndSuggestionsNote(std::optional<IntelligenceProvider> provider);

// The after-reclaim moment.
struct MomentInputs {
  bool done = false;
  bool movedWithSweep = false;
  ScanStage scanStage = ScanStage::browsing;
  uint64_t sweepMoved = 0, sweepFreeable = 0;
  int64_t sweepCount = 0;
  uint64_t scanMoved = 0, scanFreeable = 0;
  int64_t scanCount = 0;
  std::optional<uint64_t> available;  // none: no storage report
  // Nothing the Sweep moved is in the Trash any more (the sweep figures
  // above then say what is left there: nothing); `emptied`: the Trash was
  // emptied of some of it.
  bool sweepLeftTrash = false;
  bool emptied = false;
  uint64_t trashBytes = 0;  // what the Trash holds, as last measured
  // snapper keeps snapshots of the subvolume the home folder lies in: they
  // may still hold some of what emptying the Trash frees.
  bool snapshotsHoldHome = false;
};
struct MomentFigures {
  bool assistantMoveRunning = false;
  bool includesAssistantMove = false;
  bool finished = false;
  uint64_t movedBytes = 0;
  uint64_t freeableBytes = 0;
  int64_t movedCount = 0;
  uint64_t freeNowBytes = 0;
  // Free now plus what emptying the Trash frees: this run's share while any
  // of it is there; once none is, what the Trash still holds.
  uint64_t afterEmptyingBytes = 0;
  uint64_t emptyingFreesBytes = 0;  // the second part of that sum
  bool leftTrash = false;           // nothing of what moved is in the Trash now
  bool emptied = false;
  uint64_t otherTrashBytes = 0;  // once nothing of this run is there: what the Trash still holds
  bool snapshotsHoldHome = false;
};
MomentFigures momentFigures(const MomentInputs& in);
std::string momentEyebrow(const MomentFigures& f);
std::string momentSubtitle(const MomentFigures& f);
// What the Trash holds apart from this run, once none of the run is there;
// empty when it holds nothing more.
std::string trashStillHoldsLine(const MomentFigures& f);
// Empty Trash can run: nothing else is emptying or putting back, and the
// Trash holds something (this run's items, or other moves').
bool emptyTrashEnabled(const MomentFigures& f, bool busy);
// What the freed space may fall short by: the bytes other hard links or
// reflinked copies keep, and the snapshots snapper keeps of the home.
// Empty when there is nothing to say.
std::string sharingNote(uint64_t freeableBytes, uint64_t movedBytes, bool snapshotsHoldHome);
// Whether snapper's snapshots, as the storage report lists them, hold the
// home folder's files.
bool snapshotsHoldHome(const SnapshotFacts& snapshots);
// Empty when nothing stayed.
std::string stayedInPlaceLine(const std::vector<std::string>& errors);
// What became of the ticked bytes that did not move; then what stayed, if
// anything did. Empty when all of it moved and nothing stayed.
std::string restLine(uint64_t plannedBytes, uint64_t movedBytes, const std::vector<std::string>& errors);
// What a Put Back did; what stayed (`stayedPaths`, the items' former paths,
// with `reasons`, why each stayed, in the same order) is said by name after
// what came back.
std::string putBackMessage(int64_t count, uint64_t bytes, int64_t alreadyBack = 0,
                           const std::vector<std::string>& stayedPaths = {},
                           const std::vector<PutBackReason>& reasons = {});
// The widths of the free-now and Trash parts of the moment's bar.
std::pair<double, double> freedBarWidths(uint64_t freeNowBytes, uint64_t freeableBytes, uint64_t afterEmptyingBytes,
                                         double width);

// The decision section.
enum class AssistantPiece { none, suggestions, status };
AssistantPiece assistantPiece(bool assistantChosen, bool resultsHaveEntries, bool aiRunning);
std::string reviewStatusText(std::optional<IntelligenceProvider> provider, int64_t done, int64_t total);
enum class NoticePiece { none, notice, tidy };
struct NoticeInputs {
  uint64_t reclaimedBytes = 0;
  bool tilesEmpty = false;
  bool measuringEmpty = false;
  bool suggestionsEmpty = true;
  bool fullRunning = false;
  bool aiRunning = false;
};
NoticePiece noticePiece(const NoticeInputs& in);
std::string noticeText(bool fullRunning, bool aiRunning, std::optional<IntelligenceProvider> provider);
std::string tidyLine(bool warningsEmpty);

}  // namespace sweepReclaim
}  // namespace bm
