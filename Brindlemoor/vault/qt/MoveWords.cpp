/*
 * Turns move records and Trash failures into sentences for the user. A problem that names a
 * recorded item is told from that item's record, where a refusal goes before a failure; other
 * problems are told from the failure alone. Reasons are built from the inside out: the Trash step
 * gives a reason, the failure line adds the path, and the item line may add that the system
 * reported it. The notices for a move that moved nothing pick one such line and say the disk is
 * unchanged only when no item was left out of its place. Errors from emptying the Trash have their
 * own sentences, which end with advice.
 */
#include "vault/qt/MoveWords.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/HomePath.h"
#include "vault/qt/RefusalWords.h"

namespace bm {
namespace {

// Never instantiated: it only gives the texts below one translation context for tr().
class MoveWords {
  Q_DECLARE_TR_FUNCTIONS(MoveWords)
};

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

QString systemText(int error) {
  // The system's text comes in the locale's encoding, so it is not read as UTF-8 the way qs()
  // reads other text.
  return QString::fromLocal8Bit(std::strerror(error));
}

// Looks at the second letter to spot a name in capitals: "In a folder" becomes "in a folder", "USB
// disk" stays. A single capital letter on its own is lowered.
QString lowerFirst(QString sentence) {
  // "A Photos…" and "In a folder…" read on after a colon; a name in capitals stays as it is.
  if (!sentence.isEmpty() && sentence[0].isUpper() && (sentence.size() == 1 || !sentence[1].isUpper()))
    sentence[0] = sentence[0].toLower();
  return sentence;
}

QString withoutFullStop(QString line) {
  // Takes off one full stop at most, for callers whose own sentence adds one after the line.
  if (line.endsWith('.')) line.chop(1);
  return line;
}

// Why no Trash on the item's volume could take it.
std::optional<QString> noPlaceReason(const TrashFailure& failure) {
  // Both are prepared up front, though some steps use only one of them or neither.
  const QString place = qs(failure.place);
  const QString error = systemText(failure.error);
  switch (failure.step) {
    case TrashStep::makeHomeTrash:
      return MoveWords::tr("the home Trash cannot be made: %1").arg(error);
    case TrashStep::homeTrashNotOwned:
      return MoveWords::tr("the home Trash %1 belongs to another user").arg(place);
    case TrashStep::makeHomeTrashFolder:
      // Passing both values in one arg() call fills the places in a single pass, so a "%2" inside
      // a folder's name is not taken for a place to fill. Two chained calls would not give that.
      return MoveWords::tr("the home Trash: its %1 folder cannot be made: %2").arg(place, error);
    case TrashStep::homeTrashFolderNotOwned:
      return MoveWords::tr("the home Trash: its %1 folder is not a folder of this user").arg(place);
    case TrashStep::findVolume:
      return MoveWords::tr("its volume was not found");
    case TrashStep::openVolume:
      return MoveWords::tr("its volume's folder %1 cannot be opened: %2").arg(place, error);
    case TrashStep::makeVolumeTrash:
      return MoveWords::tr("its Trash folder %1 cannot be made: %2").arg(place, error);
    case TrashStep::volumeTrashNotOwned:
      return MoveWords::tr("%1 is not a folder of this user").arg(place);
    case TrashStep::openVolumeTrash:
      return MoveWords::tr("%1 cannot be opened: %2").arg(place, error);
    case TrashStep::makeVolumeTrashFolder:
      return MoveWords::tr("its %1 folder cannot be made: %2").arg(place, error);
    case TrashStep::volumeTrashFolderNotOwned:
      return MoveWords::tr("its %1 folder is not a folder of this user").arg(place);
    // Empty means the step is not about finding or making a Trash, and trashFailureReason goes on
    // to its own list.
    default:
      return std::nullopt;
  }
}

// The steps that are a call of the system failing: their reason is the
// system's own.
bool systemCallFailed(const TrashFailure& failure) {
  switch (failure.step) {
    case TrashStep::openFolder:
    case TrashStep::readItem:
    case TrashStep::writeInformation:
    case TrashStep::rename:
    case TrashStep::otherVolume:
      // An error of 0 means there is no system error to quote: a rename with EACCES counts,
      // otherVolume with 0 does not.
      return failure.error != 0;
    default:
      return false;
  }
}

bool systemFailure(const MovedItemRecord& item) {
  // The order matters: `failure` is tested before it is read, and a refusal rules the item out
  // whatever else its record holds.
  return !item.refusal && item.kind == MoveItemKind::failed && item.failure &&
         item.failure->step == MoveFailure::Step::trash && systemCallFailed(item.failure->trash);
}

QString problemLine(const MoveRecord& record, const MoveProblem& problem, std::string_view home) {
  // An empty path stands for the whole run and is not looked up. A path without a record falls
  // back to the failure that came with the problem.
  const MovedItemRecord* item = problem.path.empty() ? nullptr : record.find(problem.path);
  return item ? stayedLine(*item, home) : failureLine(problem.path, problem.failure, home);
}

}  // namespace

QString trashFailureReason(const TrashFailure& failure) {
  // Asked first, so the steps it answers share one frame and never reach the switch below, where
  // they would get only the system's text.
  if (std::optional<QString> noPlace = noPlaceReason(failure))
    return MoveWords::tr("it cannot go to a Trash on its volume (%1)").arg(*noPlace);
  switch (failure.step) {
    case TrashStep::notAbsolute:
      return MoveWords::tr("not an absolute path");
    case TrashStep::notAName:
      return MoveWords::tr("not a name of an item");
    case TrashStep::rootFolder:
      return MoveWords::tr("the root folder cannot be moved");
    case TrashStep::linkInPath:
      return MoveWords::tr("a folder on its path is a symbolic link");
    case TrashStep::changed:
      return MoveWords::tr("it changed while it was being moved");
    case TrashStep::mountPoint:
      return MoveWords::tr("another file system is mounted there, and a mount point cannot go to the Trash");
    case TrashStep::openTrash:
      return MoveWords::tr("its Trash folder %1 cannot be opened: %2")
          .arg(qs(failure.place), systemText(failure.error));
    case TrashStep::noFreeName:
      return MoveWords::tr("no free name in the Trash");
    case TrashStep::writeInformation:
      return MoveWords::tr("its Trash information cannot be written: %1").arg(systemText(failure.error));
    case TrashStep::otherVolume:
      return MoveWords::tr("it is not on the same volume as its Trash %1").arg(qs(failure.place));
    // The text was made elsewhere and is shown as it is, without translation.
    case TrashStep::noteAhead:
      return qs(failure.detail);
    case TrashStep::couldNotGoBack:
      // Without a place there is no path to show, so the sentence says only that the item is still
      // in the folder that moved.
      if (failure.place.empty())
        return MoveWords::tr(
                   "a folder on its way moved while it went to the Trash, and it could not go back (%1): it lies in "
                   "that folder, wherever it is now")
            .arg(systemText(failure.error));
      return MoveWords::tr(
                 "a folder on its way moved while it went to the Trash, and it could not go back (%1): it "
                 "lies at %2")
          .arg(systemText(failure.error), qs(failure.place));
    case TrashStep::homeTrashElsewhere:
      return MoveWords::tr(
                 "the home Trash %1 is on another file system, and Brindlemoor neither copies it there nor makes "
                 "a Trash at the top of its disk")
          .arg(qs(failure.place));
    case TrashStep::otherSubvolume:
      return MoveWords::tr(
                 "it is in another subvolume than the home Trash %1, and a rename cannot take it across; "
                 "Brindlemoor never copies it there")
          .arg(qs(failure.place));
    // openFolder, readItem and rename end here: the system's own text is the whole reason.
    default:
      return systemText(failure.error);
  }
}

QString failureLine(const std::string& path, const MoveFailure& failure, std::string_view home) {
  const QString item = shownPath(path, home);
  // Has no default, so a compiler that checks enum switches can point out a step that was not
  // handled. The return after it covers a value outside the enum.
  switch (failure.step) {
    case MoveFailure::Step::trash:
      return MoveWords::tr("Moving %1 to the Trash: %2").arg(item, trashFailureReason(failure.trash));
    case MoveFailure::Step::trashThrew:
      return MoveWords::tr("Moving %1 to the Trash: %2").arg(item, qs(failure.detail));
    case MoveFailure::Step::trashSilent:
      return MoveWords::tr("Moving %1 to the Trash: it did not move").arg(item);
    case MoveFailure::Step::checkRefused:
      return MoveWords::tr("%1: it did not move").arg(item);
    case MoveFailure::Step::checkThrew:
      // Joined without tr() as there are no words to translate, and without arg(), so percent
      // signs in the path or the detail stay as they are.
      return item + ": " + qs(failure.detail);
    case MoveFailure::Step::noTrash:
      return MoveWords::tr("The move was given no Trash; nothing moved.");
    case MoveFailure::Step::noJournal:
      return MoveWords::tr("The move was given no journal; nothing moved.");
    // The detail is the whole line here; the item's path is left out.
    case MoveFailure::Step::batchKept:
    case MoveFailure::Step::journalSave:
      return qs(failure.detail);
    case MoveFailure::Step::stopped:
      return MoveWords::tr("Stopped; the rest wasn't moved.");
    case MoveFailure::Step::cancelled:
      return MoveWords::tr("Operation cancelled; the rest wasn't moved.");
  }
  return qs(failure.detail);
}

QString stayedLine(const MovedItemRecord& item, std::string_view home) {
  const QString path = shownPath(item.path, home);
  // A refusal is the first choice, even when the record also holds a failure.
  if (item.refusal) return MoveWords::tr("%1: %2").arg(path, lowerFirst(RefusalWords::sentence(*item.refusal)));
  // A changed item without a refusal of its own gets the same words as one refused with
  // identityChanged.
  if (item.kind == MoveItemKind::changed)
    return MoveWords::tr("%1: %2").arg(path, lowerFirst(RefusalWords::sentence(RefusalKind::identityChanged)));
  if (!item.failure) return MoveWords::tr("%1: it did not move").arg(path);
  const QString line = failureLine(item.path, *item.failure, home);
  // Names the system only when one of its calls failed. With no home given, a rename of /x/a that
  // ended in EACCES reads "Linux reported: Moving /x/a to the Trash: Permission denied" in an
  // English locale.
  return systemFailure(item) ? MoveWords::tr("Linux reported: %1").arg(line) : line;
}

QStringList problemLines(const MoveRecord& record, std::string_view home) {
  QStringList lines;
  for (const MoveProblem& problem : record.problems) lines << problemLine(record, problem, home);
  return lines;
}

// True when an item is neither in the Trash nor back where it was, so nobody may be told that the
// disk is unchanged.
bool leftItsPlace(const MoveRecord& record) {
  return std::any_of(record.items.begin(), record.items.end(), [](const MovedItemRecord& item) {
    return item.failure && item.failure->step == MoveFailure::Step::trash &&
           item.failure->trash.step == TrashStep::couldNotGoBack;
  });
}

QString nothingMovedNotice(const MoveRecord& record, std::string_view home) {
  const bool left = leftItsPlace(record);
  // Without problems there is no line to quote, but the answer about the item's place still picks
  // the wording.
  if (record.problems.empty()) return nothingMovedNotice(QStringList(), left);
  // An item that could not go back is said first: where it lies.
  auto first = record.problems.begin();
  if (left)
    first = std::find_if(record.problems.begin(), record.problems.end(), [](const MoveProblem& problem) {
      return problem.failure.step == MoveFailure::Step::trash &&
             problem.failure.trash.step == TrashStep::couldNotGoBack;
    });
  // One line is enough, as the other overload quotes only the first.
  return nothingMovedNotice(QStringList{problemLine(record, *first, home)}, left);
}

QString nothingMovedNotice(const QStringList& lines, bool somethingLeftItsPlace) {
  // Only when every item is where it was is the disk as it was.
  if (somethingLeftItsPlace) {
    if (lines.isEmpty())
      return MoveWords::tr(
          "Nothing went to the Trash, but an item could not go back to its place \u2014 see Activity.");
    // Says nothing of the disk's state, since an item now lies somewhere else.
    return MoveWords::tr("Nothing went to the Trash. %1.").arg(withoutFullStop(lines.front()));
  }
  if (lines.isEmpty()) return MoveWords::tr("Nothing moved \u2014 your disk is exactly as it was.");
  // The pattern brings its own full stop, so "/x/a: it is gone." is quoted without its last one
  // and does not end in two.
  return MoveWords::tr("Nothing moved. %1. Your disk is exactly as it was.").arg(withoutFullStop(lines.front()));
}

QString trashEmptyErrorSentence(const TrashEmptyError& error, std::string_view home) {
  const QString place = shownPath(error.path, home);
  // Linux uses either code for a denied operation, so both lead to the advice about ownership.
  const bool refused = error.error == EACCES || error.error == EPERM;
  switch (error.kind) {
    case TrashEmptyError::Kind::otherMount:
      return MoveWords::tr(
                 "%1 stayed in the Trash: another file system is mounted there. Unmount it, then empty the Trash "
                 "again.")
          .arg(place);
    case TrashEmptyError::Kind::notOpened:
      if (refused)
        return MoveWords::tr(
                   "Brindlemoor couldn\u2019t open %1 to empty it: Linux didn\u2019t allow it. Check that the folder "
                   "is yours, then empty the Trash again.")
            .arg(place);
      return MoveWords::tr("Brindlemoor couldn\u2019t open %1 to empty it: %2. Empty the Trash again in a moment.")
          .arg(place, systemReason(error.error));
    // Leaves the switch for the sentences below, which depend on the error: denied, in use, then
    // everything else.
    case TrashEmptyError::Kind::notRemoved:
      break;
  }
  if (refused)
    return MoveWords::tr(
               "%1 stayed in the Trash: Linux didn\u2019t let Brindlemoor delete it. Check that it is yours, or "
               "delete it in the file manager.")
        .arg(place);
  if (error.error == EBUSY)
    return MoveWords::tr("%1 stayed in the Trash: it is in use. Close what uses it, then empty the Trash again.")
        .arg(place);
  return MoveWords::tr("%1 stayed in the Trash: %2. Empty the Trash again, or delete it in the file manager.")
      .arg(place, systemReason(error.error));
}

QString trashEmptyErrorSentence(const TrashEmptyError& first, size_t moreStayed, std::string_view home) {
  const QString sentence = trashEmptyErrorSentence(first, home);
  if (moreStayed == 0) return sentence;
  // tr() takes an int for %n, so a larger count is capped at INT_MAX instead of wrapping. The
  // first sentence is put in after the count: with 2 more it is followed by "2 more stayed too."
  return MoveWords::tr("%1 %n more stayed too.", nullptr, static_cast<int>(std::min<size_t>(moreStayed, INT_MAX)))
      .arg(sentence);
}

QString shownPath(const std::string& path, std::string_view home) {
  // With an empty home there is nothing to shorten, and the full path is shown.
  return QString::fromStdString(home.empty() ? path : abbreviatedHomePath(path, home));
}

QString systemReason(int error) {
  // Lowered because it follows a colon: "Permission denied" becomes "permission denied".
  return lowerFirst(systemText(error));
}

}  // namespace bm
