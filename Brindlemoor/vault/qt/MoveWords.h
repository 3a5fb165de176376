#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <string_view>

#include "vault/TrashMover.h"

namespace bm {

// Why the Trash did not take an item, as the clause after "Moving <path> to
// the Trash: ".
QString trashFailureReason(const TrashFailure& failure);
// The plain line of a failure, as a list of problems shows it: "Moving
// <path> to the Trash: …" for the Trash's, "<path>: <error>" for a check's,
// the sentence of a problem of the whole move (no path). With a `home`, a
// path below it reads "~/…", as the screens write places in the home.
QString failureLine(const std::string& path, const MoveFailure& failure, std::string_view home = {});
// Why one item of a move stayed where it is, as one line: its path and the
// refusal's sentence when Brindlemoor kept it, "Linux reported: …" only
// for a call of the system that failed.
QString stayedLine(const MovedItemRecord& item, std::string_view home = {});
// The lines of every problem of a move, in the order they arose.
QStringList problemLines(const MoveRecord& record, std::string_view home = {});
// Whether an item of the move left its place without reaching the Trash as
// asked: a folder on its way moved and it could not go back.
bool leftItsPlace(const MoveRecord& record);
// The notice of a move that moved nothing, from its first problem (an item
// that left its place first).
QString nothingMovedNotice(const MoveRecord& record, std::string_view home = {});
// The same from lines already worded (problemLines' or a mover's notes);
// `somethingLeftItsPlace` (leftItsPlace of the move's records): the disk is
// not as it was.
QString nothingMovedNotice(const QStringList& lines, bool somethingLeftItsPlace = false);
// What an emptying of the Trash left, as a sentence that says what happened
// and what to do: "~/x stayed in the Trash: Linux didn't let Brindlemoor
// delete it. …". Places below `home` are shown from "~".
QString trashEmptyErrorSentence(const TrashEmptyError& error, std::string_view home = {});
// The same for an emptying that left `moreStayed` items besides the first:
// the first is named, the rest counted ("… 2 more stayed too.").
QString trashEmptyErrorSentence(const TrashEmptyError& first, size_t moreStayed, std::string_view home = {});
// An item's path as the screens show it: "~/…" below a non-empty `home`.
QString shownPath(const std::string& path, std::string_view home);
// The system's text for `error` as it reads after a colon: "input/output error".
QString systemReason(int error);

}  // namespace bm
