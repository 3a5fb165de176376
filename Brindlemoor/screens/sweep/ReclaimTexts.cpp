#include "screens/sweep/ReclaimTexts.h"

#include <algorithm>

#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"

namespace bm::sweepReclaim {

namespace {

std::string counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string lowerName(std::optional<IntelligenceProvider> provider) {
  return std::string(assistantName(provider));
}

std::string capitalName(std::optional<IntelligenceProvider> provider) {
  return provider ? std::string(displayName(*provider)) : "Your assistant";
}

}  // namespace

bool showsBar(const BarInputs& in) {
  if (in.moveInProgress) return false;
  if (in.selectedSuggestions > 0) return true;
  if (!in.hasSweepableBytes) return false;
  if (in.reclaimedBytes == 0) return true;
  return in.selectedTiles > 0;
}

std::string selectionSummary(size_t groups, size_t suggestions, int64_t items) {
  const std::string g = counted(groups, "group", "groups");
  const std::string s = counted(suggestions, "suggestion", "suggestions");
  if (groups == 0 && suggestions == 0) return "in " + g;
  if (groups == 0) return "\u00b7 " + s;
  if (suggestions == 0) return "in " + g + " \u00b7 " + counted(static_cast<size_t>(items), "item", "items");
  return "\u00b7 " + g + ", " + s;
}

std::string barFootnote(bool suggestionsTicked) {
  return suggestionsTicked ? "Everything goes to the Trash first, and each suggested path is checked again as it moves."
                           : "Everything goes to the Trash first. Put it back from Activity at any time.";
}

bool reclaimEnabled(uint64_t sum, ScanStage stage) {
  return sum > 0 && stage == ScanStage::browsing;
}

std::string suggestedByTitle(std::optional<IntelligenceProvider> provider) {
  return "Suggested by " + lowerName(provider);
}

std::string sweepAndSuggestionsNote(std::optional<IntelligenceProvider> provider) {
  return "The Sweep\u2019s groups rebuild on their own; the rest was suggested by " + lowerName(provider) +
         ", checked by Brindlemoor and ticked by you. Each file is checked again as it moves, and everything can go "
         "back from Activity.";
}

MomentFigures momentFigures(const MomentInputs& in) {
  MomentFigures f;
  f.assistantMoveRunning =
      in.movedWithSweep && (in.scanStage == ScanStage::planning || in.scanStage == ScanStage::working);
  f.includesAssistantMove = in.movedWithSweep && in.scanStage == ScanStage::result;
  f.finished = in.done && !f.assistantMoveRunning;
  f.movedBytes = in.sweepMoved;
  f.freeableBytes = in.sweepFreeable;
  f.movedCount = in.sweepCount;
  if (f.includesAssistantMove) {
    f.movedBytes = saturatingAdd(f.movedBytes, in.scanMoved);
    f.freeableBytes = saturatingAdd(f.freeableBytes, in.scanFreeable);
    f.movedCount += in.scanCount;
  }
  if (in.importantAvailable && *in.importantAvailable > in.purgeable)
    f.freeNowBytes = *in.importantAvailable - in.purgeable;
  f.afterEmptyingBytes = saturatingAdd(f.freeableBytes, f.freeNowBytes);
  f.leftTrash = f.finished && in.sweepLeftTrash && f.movedCount == 0;
  f.emptied = in.emptied;
  return f;
}

std::string momentEyebrow(const MomentFigures& f) {
  if (!f.finished) return "Moving to the Trash\u2026";
  if (f.leftTrash) return f.emptied ? "Done \u00b7 Trash emptied" : "Done \u00b7 all put back";
  return "Done \u00b7 in the Trash";
}

std::string momentSubtitle(const MomentFigures& f) {
  if (!f.finished) return "Each item is checked again right before it moves.";
  if (f.leftTrash)
    return f.emptied ? "left in the Trash: it was emptied, and that space is free now."
                     : "left in the Trash: every item is back where it was.";
  return "moved to the Trash, " + std::to_string(f.movedCount) + (f.movedCount == 1 ? " item" : " items") +
         ". Nothing was deleted.";
}

// The sentence on snapshots holding the space is left out: there are no
// local snapshots here.
std::string sharingNote(uint64_t freeableBytes, uint64_t movedBytes) {
  if (freeableBytes >= movedBytes) return {};
  return "That\u2019s " + formatByteCount(freeableBytes) + ", not " + formatByteCount(movedBytes) + ": " +
         formatByteCount(movedBytes - freeableBytes) +
         " is shared with reflinked copies or other hard links that stay.";
}

std::string stayedInPlaceLine(const std::vector<std::string>& errors) {
  if (errors.empty()) return {};
  const size_t n = errors.size();
  return std::to_string(n) + " item" + (n == 1 ? "" : "s") + " stayed in place \u2014 " + errors.front();
}

std::string restLine(uint64_t plannedBytes, uint64_t movedBytes, const std::vector<std::string>& errors) {
  const std::string stayed = stayedInPlaceLine(errors);
  // Figures that read the same need no word, whatever the bytes behind them.
  if (movedBytes >= plannedBytes || formatByteCount(movedBytes) == formatByteCount(plannedBytes)) return stayed;
  const std::string rest = formatByteCount(plannedBytes - movedBytes) + " of the " + formatByteCount(plannedBytes) +
                           " ticked didn\u2019t move: ";
  if (!stayed.empty()) return rest + stayed;
  return rest + "it had already gone or was smaller when measured again right before the move.";
}

std::string putBackMessage(int64_t count, uint64_t bytes, int64_t alreadyBack) {
  const std::string back = alreadyBack == 1 ? "1 item was already back where it was."
                                            : std::to_string(alreadyBack) + " items were already back where they were.";
  if (count <= 0 && alreadyBack > 0) return back;
  if (count <= 0) return "Nothing could go back \u2014 the Trash may have been emptied.";
  std::string message =
      "Put back " + std::to_string(count) + (count == 1 ? " item (" : " items (") + formatByteCount(bytes) + ").";
  if (alreadyBack > 0)
    message += " " + std::to_string(alreadyBack) + (alreadyBack == 1 ? " was" : " were") + " already back.";
  return message;
}

std::pair<double, double> freedBarWidths(uint64_t freeNowBytes, uint64_t freeableBytes, uint64_t afterEmptyingBytes,
                                         double width) {
  const double scale = static_cast<double>(std::max<uint64_t>(afterEmptyingBytes, 1)) / 0.86;
  const double nowPart = std::min(static_cast<double>(freeNowBytes) / scale, 1.0);
  const double trashPart = std::min(static_cast<double>(freeableBytes) / scale, 1 - nowPart);
  return {std::max(width * nowPart, 4.0), std::max(width * trashPart, 4.0)};
}

AssistantPiece assistantPiece(bool assistantChosen, bool resultsHaveEntries, bool aiRunning) {
  if (!assistantChosen) return AssistantPiece::none;
  if (resultsHaveEntries) return AssistantPiece::suggestions;
  if (aiRunning) return AssistantPiece::status;
  return AssistantPiece::none;
}

std::string reviewStatusText(std::optional<IntelligenceProvider> provider, int64_t done, int64_t total) {
  return capitalName(provider) + " is reviewing " + std::to_string(total) + " big " +
         (total == 1 ? "folder" : "folders") + " the catalog doesn\u2019t know \u00b7 " + std::to_string(done) +
         " of " + std::to_string(total);
}

NoticePiece noticePiece(const NoticeInputs& in) {
  if (in.reclaimedBytes != 0 && (in.tilesEmpty || in.fullRunning || in.aiRunning)) return NoticePiece::notice;
  if (in.tilesEmpty && in.measuringEmpty && in.suggestionsEmpty) return NoticePiece::tidy;
  return NoticePiece::none;
}

std::string noticeText(bool fullRunning, bool aiRunning, std::optional<IntelligenceProvider> provider) {
  if (fullRunning)
    return "The full scan is still reading your home folder. Large and old files, duplicates and anything else worth "
           "a look appear here as they\u2019re found.";
  if (aiRunning)
    return capitalName(provider) +
           " is reviewing big folders the catalog doesn\u2019t know; its "
           "suggestions appear here.";
  return "Nothing else here comes back on its own. Worth a look is below; the Space Map has the rest.";
}

std::string tidyLine(bool warningsEmpty) {
  if (warningsEmpty)
    return std::string("Nothing here comes back on its own right now \u2014 this computer is already tidy.");
  return "No reclaimable items found in the locations that could be read.";
}

}  // namespace bm::sweepReclaim
