/*
 * Turns plain values from the models into the figures, sentences and yes/no choices of the Reclaim
 * bar, the moment after a reclaim and the decision section. Nothing here keeps state: each result
 * depends on its arguments and the translations in use. For the moment, `momentFigures` runs
 * first, and the eyebrow, subtitle, Trash line and button state are then read from the figures it
 * returns, so they agree with each other. Text is composed as QString, for plural forms and
 * placeholders, and handed out as std::string.
 */
#include "screens/sweep/ReclaimTexts.h"

#include <algorithm>
#include <climits>

#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"
#include "platform/NumberText.h"
#include "screens/home/ActivityWords.h"
#include "screens/sweep/SweepWords.h"
#include "vault/JournalLabels.h"
#include "vault/qt/PutBack.h"

namespace bm::sweepReclaim {

namespace {

std::string lowerName(std::optional<IntelligenceProvider> provider) {
  return std::string(assistantName(provider));
}

// For sentences that open with the assistant; `lowerName` serves the places in mid-sentence. With
// no provider chosen this falls back to a generic phrase.
std::string capitalName(std::optional<IntelligenceProvider> provider) {
  return provider ? std::string(displayName(*provider)) : sweepText(SweepWords::tr("Your assistant"));
}

}  // namespace

// The order of the tests matters. A running move hides the bar whatever is ticked, and ticked
// suggestions show it even with no sweepable bytes. Before anything was reclaimed, sweepable bytes
// are enough, with no tile ticked; afterwards at least one tile must be ticked.
bool showsBar(const BarInputs& in) {
  if (in.moveInProgress) return false;
  if (in.selectedSuggestions > 0) return true;
  if (!in.hasSweepableBytes) return false;
  if (in.reclaimedBytes == 0) return true;
  return in.selectedTiles > 0;
}

std::string selectionSummary(size_t groups, size_t suggestions, std::optional<int64_t> items) {
  const int groupCount = static_cast<int>(groups);
  const int suggestionCount = static_cast<int>(suggestions);
  // The ticked groups alone until their items are counted.
  if (suggestions == 0 && (groups == 0 || !items))
    return sweepText(SweepWords::tr("in %n group(s)", nullptr, groupCount));
  if (groups == 0) return sweepText(SweepWords::tr("\u00b7 %n suggestion(s)", nullptr, suggestionCount));
  // Two counts in one line: one text for each form of the group count.
  const QString groupText = QString::number(groupCount);
  // `items` holds a value here and `groups` is at least 1, because the first return took the other
  // cases without suggestions. With 2 groups and 57 items the result reads "in 2 groups · 57
  // items".
  if (suggestions == 0) {
    // The items that will land in the Trash, as the result and Activity
    // count them. Grouped as every count of the app is; the count still
    // picks the form.
    const int itemCount = static_cast<int>(std::min<int64_t>(*items, INT_MAX));
    const QString itemText = QString::fromStdString(numberText::grouped(*items));
    if (groups == 1) return sweepText(SweepWords::tr("in 1 group \u00b7 %1 item(s)", nullptr, itemCount).arg(itemText));
    return sweepText(SweepWords::tr("in %1 groups \u00b7 %2 item(s)", nullptr, itemCount).arg(groupText, itemText));
  }
  // The item count is left out once suggestions are ticked, even when it is known: 1 group, 3
  // suggestions and 57 items give "· 1 group, 3 suggestions".
  if (groups == 1) return sweepText(SweepWords::tr("\u00b7 1 group, %n suggestion(s)", nullptr, suggestionCount));
  return sweepText(SweepWords::tr("\u00b7 %1 groups, %n suggestion(s)", nullptr, suggestionCount).arg(groupText));
}

std::string barFootnote(bool suggestionsTicked) {
  return sweepText(
      suggestionsTicked
          ? SweepWords::tr("Everything goes to the Trash first, and each suggested path is checked again as it moves.")
          : SweepWords::tr("Everything goes to the Trash first. Put it back from Activity at any time."));
}

bool scanTakesSuggestions(ScanStage stage, bool scanPuttingBack) {
  return stage == ScanStage::browsing || (stage == ScanStage::result && !scanPuttingBack);
}

// Pairs with `reclaimWaitNote`: for a sum above zero, either this is true or that note has text.
// Change the two conditions together, or the button could be off without a reason shown.
bool reclaimEnabled(uint64_t sum, bool suggestionsTicked, bool scanTakesSuggestions) {
  return sum > 0 && (!suggestionsTicked || scanTakesSuggestions);
}

std::string reclaimWaitNote(uint64_t sum, bool suggestionsTicked, bool scanTakesSuggestions) {
  if (sum == 0 || !suggestionsTicked || scanTakesSuggestions) return {};
  return sweepText(
      SweepWords::tr("A move from Findings or the Space Map is under way; Reclaim is ready once it ends."));
}

std::string suggestedByTitle(std::optional<IntelligenceProvider> provider) {
  return sweepText(SweepWords::tr("Suggested by %1").arg(sweepArg(lowerName(provider))));
}

std::string suggestedByLabel(std::optional<IntelligenceProvider> provider) {
  return journalLabel(JournalLabel::suggestedBy, provider ? displayName(*provider) : std::string_view());
}

std::string sweepAndSuggestionsNote(std::optional<IntelligenceProvider> provider) {
  return sweepText(
      SweepWords::tr("The Sweep\u2019s groups rebuild on their own; the rest was suggested by %1, checked by "
                     "Brindlemoor and ticked by you. Each file is checked again as it moves, and everything "
                     "can go back from Activity.")
          .arg(sweepArg(lowerName(provider))));
}

// Merges the Sweep's own figures with those of the assistant's move made alongside it. The flags
// come first because the sums and the Trash figures below depend on them.
MomentFigures momentFigures(const MomentInputs& in) {
  MomentFigures f;
  // While the scan model is still planning or working, the run does not count as finished, even if
  // the Sweep's part is done. The move's figures are added only at the result stage, so a
  // half-done move never shows in the totals.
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
  // Without a storage report, free space stays 0 and the figure after emptying is only what
  // emptying frees.
  if (in.available) f.freeNowBytes = *in.available;
  // The count already includes the assistant's move, so its items keep this false even when
  // nothing of the Sweep's own is left in the Trash.
  f.leftTrash = f.finished && in.sweepLeftTrash && f.movedCount == 0;
  f.emptied = in.emptied;
  if (f.leftTrash) f.otherTrashBytes = in.trashBytes;
  // With none of the run in the Trash, its share is nothing: the row after
  // emptying says what emptying frees of what the Trash still holds, as the
  // line beside it does.
  f.emptyingFreesBytes = f.leftTrash ? f.otherTrashBytes : f.freeableBytes;
  // With 10 GB free and 3 GB of this run freeable, this gives 13 GB. If the run has left the Trash
  // and 2 GB of other items remain there, it gives 12 GB instead. The addition saturates, so huge
  // values cannot wrap round to a small one.
  f.afterEmptyingBytes = saturatingAdd(f.emptyingFreesBytes, f.freeNowBytes);
  f.snapshotsHoldHome = in.snapshotsHoldHome;
  return f;
}

std::string momentEyebrow(const MomentFigures& f) {
  if (!f.finished) return sweepText(SweepWords::tr("Moving to the Trash\u2026"));
  if (f.leftTrash)
    return sweepText(f.emptied ? SweepWords::tr("Done \u00b7 Trash emptied")
                               : SweepWords::tr("Done \u00b7 all put back"));
  return sweepText(SweepWords::tr("Done \u00b7 in the Trash"));
}

std::string momentSubtitle(const MomentFigures& f) {
  if (!f.finished) return sweepText(SweepWords::tr("Each item is checked again right before it moves."));
  if (f.leftTrash)
    return sweepText(
        f.emptied ? SweepWords::tr("of this Sweep left in the Trash: it was emptied, and that space is free now.")
                  : SweepWords::tr("of this Sweep left in the Trash: every item is back where it was."));
  // The int only picks the plural form; the number shown is the full count, grouped.
  const int moved = static_cast<int>(f.movedCount);
  return sweepText(SweepWords::tr("moved to the Trash, %1 item(s). Nothing was deleted.", nullptr, moved)
                       .arg(QString::fromStdString(numberText::grouped(f.movedCount))));
}

std::string trashStillHoldsLine(const MomentFigures& f) {
  if (!f.leftTrash || f.otherTrashBytes == 0) return {};
  return sweepText(SweepWords::tr("Your Trash still holds %1 from other moves; emptying it frees that space.")
                       .arg(sweepArg(formatByteCount(f.otherTrashBytes))));
}

// While part of this run may still be in the Trash, the button needs only that nothing is busy.
// Once none of it is, other items must be there to empty.
bool emptyTrashEnabled(const MomentFigures& f, bool busy) {
  return !busy && (!f.leftTrash || f.otherTrashBytes > 0);
}

// The comparison also guards the unsigned subtraction. With 10 GB moved and 7 GB freeable, the
// note says 7, not 10, and that 3 is shared. The snapshot sentence is independent: it follows
// after a space, or stands alone.
std::string sharingNote(uint64_t freeableBytes, uint64_t movedBytes, bool snapshotsHoldHome) {
  QString note;
  if (freeableBytes < movedBytes)
    note = SweepWords::tr("That\u2019s %1, not %2: %3 is shared with reflinked copies or other hard links that stay.")
               .arg(sweepArg(formatByteCount(freeableBytes)), sweepArg(formatByteCount(movedBytes)),
                    sweepArg(formatByteCount(movedBytes - freeableBytes)));
  if (snapshotsHoldHome) {
    if (!note.isEmpty()) note += ' ';
    note += SweepWords::tr("A snapper snapshot may still hold some of it until that snapshot is removed.");
  }
  return sweepText(note);
}

// Snapshots count only when they were actually measured; any other availability leaves the warning
// out.
bool snapshotsHoldHome(const SnapshotFacts& snapshots) {
  return snapshots.holdHomeFiles && snapshots.availability == SnapshotAvailability::measured && snapshots.count > 0;
}

// The first item's reason, ending as a sentence does.
QString firstReason(const std::vector<std::string>& errors) {
  // `errors` must not be empty, as `front` has no meaning then; both callers check this first.
  std::string reason = errors.front();
  if (!reason.empty() && reason.back() != '.' && reason.back() != '!' && reason.back() != '?') reason += '.';
  return sweepArg(reason);
}

std::string stayedInPlaceLine(const std::vector<std::string>& errors) {
  if (errors.empty()) return {};
  const int n = static_cast<int>(errors.size());
  return sweepText(SweepWords::tr("%n item(s) stayed in place \u2014 %1", nullptr, n).arg(firstReason(errors)));
}

// With 10 GB planned, 8 GB moved and two errors, the line says 2 GB of the 10 GB didn't move, that
// 2 items stayed, and the first reason. Without errors, the shortfall is put down to items that
// had gone or shrunk. The first test also keeps the later subtraction from wrapping.
std::string restLine(uint64_t plannedBytes, uint64_t movedBytes, const std::vector<std::string>& errors) {
  const std::string stayed = stayedInPlaceLine(errors);
  // Figures that read the same need no word, whatever the bytes behind them.
  if (movedBytes >= plannedBytes || formatByteCount(movedBytes) == formatByteCount(plannedBytes)) return stayed;
  const QString rest = sweepArg(formatByteCount(plannedBytes - movedBytes));
  const QString planned = sweepArg(formatByteCount(plannedBytes));
  if (!errors.empty())
    return sweepText(SweepWords::tr("%1 of the %2 ticked didn\u2019t move: %n item(s) stayed in place \u2014 %3",
                                    nullptr, static_cast<int>(errors.size()))
                         .arg(rest, planned, firstReason(errors)));
  return sweepText(
      SweepWords::tr("%1 of the %2 ticked didn\u2019t move: it had already gone or was smaller when measured "
                     "again right before the move.")
          .arg(rest, planned));
}

std::string putBackMessage(int64_t count, uint64_t bytes, int64_t alreadyBack,
                           const std::vector<std::string>& stayedPaths, const std::vector<PutBackReason>& reasons) {
  const int restored = static_cast<int>(count);
  const int back = static_cast<int>(alreadyBack);
  // Nothing came back and nothing was back already, so the whole message is made from the reasons.
  if (count <= 0 && alreadyBack <= 0) return nothingWentBackLine(reasons).toStdString();
  // What stayed is never left unsaid: each item by name and why, in
  // Activity's words; what left the Trash without getting back apart.
  const QString stayed = ActivityWords::putBackStayed(stayedPaths, reasons);
  const auto withLeft = [&](const QString& line) { return sweepText(stayed.isEmpty() ? line : line + " " + stayed); };
  if (count <= 0) return withLeft(SweepWords::tr("%n item(s) were already back where they were.", nullptr, back));
  const QString size = sweepArg(formatByteCount(bytes));
  // Items already back are said in the same line: one text for each form of
  // their count.
  if (alreadyBack == 1)
    return withLeft(SweepWords::tr("Put back %n item(s) (%1). 1 was already back.", nullptr, restored).arg(size));
  // One text can take only one plural count, and `%n` goes to the restored items. Hence a separate
  // text for exactly one item already back and another for more.
  if (alreadyBack > 1)
    return withLeft(SweepWords::tr("Put back %n item(s) (%1). %2 were already back.", nullptr, restored)
                        .arg(size)
                        .arg(alreadyBack));
  return withLeft(SweepWords::tr("Put back %n item(s) (%1).", nullptr, restored).arg(size));
}

std::pair<double, double> freedBarWidths(uint64_t freeNowBytes, uint64_t freeableBytes, uint64_t afterEmptyingBytes,
                                         double width) {
  // The scale lets free space plus Trash fill 86% of the bar. With a width of 100, 50 free, 36
  // freeable and 86 after emptying, the scale is 100 and the parts are 50 and 36 wide. The minimum
  // of 1 avoids dividing by zero.
  const double scale = static_cast<double>(std::max<uint64_t>(afterEmptyingBytes, 1)) / 0.86;
  const double nowPart = std::min(static_cast<double>(freeNowBytes) / scale, 1.0);
  // The Trash part gets at most what the free part leaves over. The floor of 4 comes after that,
  // so even a part of zero bytes keeps a visible sliver.
  const double trashPart = std::min(static_cast<double>(freeableBytes) / scale, 1 - nowPart);
  return {std::max(width * nowPart, 4.0), std::max(width * trashPart, 4.0)};
}

// Suggestions already found win over the progress line, so they stay on show while the review is
// still running.
AssistantPiece assistantPiece(bool assistantChosen, bool resultsHaveEntries, bool aiRunning) {
  if (!assistantChosen) return AssistantPiece::none;
  if (resultsHaveEntries) return AssistantPiece::suggestions;
  if (aiRunning) return AssistantPiece::status;
  return AssistantPiece::none;
}

// The total picks the plural form, while both counts are printed as plain numbers.
std::string reviewStatusText(std::optional<IntelligenceProvider> provider, int64_t done, int64_t total) {
  const int folders = static_cast<int>(total);
  return sweepText(
      SweepWords::tr("%1 is reviewing %n big folder(s) the catalog doesn\u2019t know \u00b7 %2 of %3", nullptr, folders)
          .arg(sweepArg(capitalName(provider)), QString::number(done), QString::number(total)));
}

// After a reclaim, empty tiles always give the notice, so the tidy line can appear only when
// nothing was reclaimed. It also needs no tile still being measured and no suggestions waiting.
NoticePiece noticePiece(const NoticeInputs& in) {
  if (in.reclaimedBytes != 0 && (in.tilesEmpty || in.fullRunning || in.aiRunning)) return NoticePiece::notice;
  if (in.tilesEmpty && in.measuringEmpty && in.suggestionsEmpty) return NoticePiece::tidy;
  return NoticePiece::none;
}

// The full scan is named first when both are running. The last text is for when neither runs,
// which `noticePiece` lets through only with the tiles empty.
std::string noticeText(bool fullRunning, bool aiRunning, std::optional<IntelligenceProvider> provider) {
  if (fullRunning)
    return sweepText(
        SweepWords::tr("The full scan is still reading your home folder. Large and old files, duplicates and "
                       "anything else worth a look appear here as they\u2019re found."));
  if (aiRunning)
    return sweepText(
        SweepWords::tr("%1 is reviewing big folders the catalog doesn\u2019t know; its suggestions appear here.")
            .arg(sweepArg(capitalName(provider))));
  return sweepText(
      SweepWords::tr("Nothing else here comes back on its own. Worth a look is below; the Space Map has the rest."));
}

// Calls the computer tidy only when there were no warnings; otherwise the claim is limited to the
// places that could be read.
std::string tidyLine(bool warningsEmpty) {
  if (warningsEmpty)
    return sweepText(
        SweepWords::tr("Nothing here comes back on its own right now \u2014 this computer is already tidy."));
  return sweepText(SweepWords::tr("No reclaimable items found in the locations that could be read."));
}

}  // namespace bm::sweepReclaim
