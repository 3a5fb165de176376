/*
 * Turns stored dates, labels and Put Back reasons into the translated text of the Activity page.
 * The functions keep no state of their own. putBackStayed builds its sentences from the clauses
 * putBackReason returns, so the wording of the two has to fit together.
 */
#include "screens/home/ActivityWords.h"

#include <QStringList>

#include "platform/DateText.h"
#include "platform/FileStatus.h"
#include "vault/JournalLabels.h"

namespace bm {

// The caller supplies `now`, so rows drawn together agree on what today is. For a `now` on Jun 5,
// a date on Jun 5 or Jun 4 is given with its time; Jun 3, like any other day, gets weekday, day
// and month without the time.
QString ActivityWords::date(Date date, Date now) {
  const QString time = QString::fromStdString(dateText::shortTime(date));
  if (dateText::isSameDay(date, now)) return tr("Today %1").arg(time);
  if (dateText::isDayBefore(date, now)) return tr("Yesterday %1").arg(time);
  return QString::fromStdString(dateText::shortWeekdayDayAndMonth(date));
}

// Text that does not read as a known label is shown as its stored name, untranslated. Of the known
// labels, only suggestedBy, uninstalled and dataOf use the name.
QString ActivityWords::label(const std::string& stored) {
  const StoredLabel read = readJournalLabel(stored);
  const QString name = QString::fromStdString(read.name);
  if (!read.label) return name;
  switch (*read.label) {
    case JournalLabel::sweep:
      return tr("Sweep");
    case JournalLabel::findings:
      return tr("Findings");
    case JournalLabel::spaceMap:
      return tr("Space Map");
    case JournalLabel::suggestedBy:
      // Without a name the sentence would break off after "by", so it gets a wording of its own.
      return name.isEmpty() ? tr("Suggested by your assistant") : tr("Suggested by %1").arg(name);
    case JournalLabel::largeOld:
      return tr("Large & old files");
    case JournalLabel::duplicates:
      return tr("Exact duplicates");
    case JournalLabel::uninstalled:
      return tr("Uninstalled %1").arg(name);
    case JournalLabel::dataOf:
      return tr("Data of %1").arg(name);
    case JournalLabel::itsData:
      return tr("Its data");
    case JournalLabel::developer:
      return tr("Developer junk");
    case JournalLabel::appCaches:
      return tr("App caches");
    case JournalLabel::installers:
      return tr("Installers already used");
    case JournalLabel::redownloads:
      return tr("Downloads apps fetch again");
    case JournalLabel::models:
      return tr("AI models you can re-download");
    case JournalLabel::leftovers:
      return tr("Leftovers of removed apps");
  }
  return name;
}

// Most results are clauses in lower case without a full stop, because putBackStayed places them
// after an item's name and a dash. The systemError and failed texts are passed on as they come.
QString ActivityWords::putBackReason(const PutBackReason& reason) {
  using Kind = PutBackReason::Kind;
  switch (reason.kind) {
    case Kind::notPlainPath:
      return tr("its recorded place is not a plain path");
    case Kind::outsideHome:
      return tr("its recorded place is outside your home folder, where Brindlemoor puts nothing back");
    case Kind::inTrash:
      return tr("its recorded place is in the Trash");
    case Kind::staysWhole:
      return tr("its recorded place is a folder Brindlemoor never moves whole, where it puts nothing back");
    case Kind::personal:
      return tr("its recorded place is among your personal files or secrets, where Brindlemoor puts nothing back");
    case Kind::goneFromTrash:
      return tr("the Trash no longer holds it");
    case Kind::trashPlaceLinked:
      return tr("a folder of its place in the Trash is a symbolic link");
    case Kind::noIdentity:
      return tr("no identity was recorded for it");
    case Kind::otherInTrashPlace:
      return tr("another item is in its place in the Trash");
    case Kind::notUtf8:
      return tr(
          "its former path held bytes that are not UTF-8, which this record does not keep; it stays in the "
          "Trash, where the file manager can put it back");
    case Kind::wayBackLinked:
      return tr("a folder on its way back is a symbolic link");
    case Kind::wayBackMoved:
      // The three outcomes depend on `error` and `detail`. With an error of 0 the item is still in
      // the Trash; with any other it lies outside, at the path in `detail`, or at an unknown place
      // when that is empty. The empty case is tested first so that the next one has a path to
      // show.
      if (reason.error != 0 && reason.detail.empty())
        return tr("a folder on its way back was moved while it went back, and it could not return to the Trash "
                  "(%1): it lies in that folder, wherever it is now")
            .arg(QString::fromStdString(systemErrorText(reason.error)));
      if (reason.error != 0)
        return tr("a folder on its way back was moved while it went back, and it could not return to the Trash "
                  "(%1): it lies at %2")
            .arg(QString::fromStdString(systemErrorText(reason.error)), QString::fromStdString(reason.detail));
      return tr("a folder on its way back was moved while it went back; it stayed in the Trash");
    case Kind::leftElsewhere:
      if (reason.detail.empty())
        return tr(
            "an earlier Put Back could not return it to the Trash: it lies where a folder on its way was "
            "moved");
      return tr("an earlier Put Back could not return it to the Trash: it lies at %1")
          .arg(QString::fromStdString(reason.detail));
    case Kind::nameTaken:
      return tr("an item with that name is already there");
    case Kind::unsafeFileSystem:
      return tr("its file system cannot move it back without risking what is there");
    case Kind::emptied:
      return tr("it was emptied from the Trash");
    case Kind::systemError:
      return QString::fromStdString(systemErrorText(reason.error));
    case Kind::failed:
      return QString::fromStdString(reason.detail);
    case Kind::stopped:
      return tr("Put Back stopped: %1").arg(QString::fromStdString(reason.detail));
  }
  return QString::fromStdString(reason.detail);
}

// The two lists run in parallel, one reason per path. Nothing stayed gives an empty string; lists
// of different lengths cannot be paired, so only the number of items is told.
QString ActivityWords::putBackStayed(const std::vector<std::string>& paths, const std::vector<PutBackReason>& reasons) {
  const size_t stayed = paths.size();
  if (stayed == 0) return {};
  if (reasons.size() != stayed)
    return tr("%1 stayed in the Trash: something now sits where they were, or the Trash was emptied.").arg(stayed);
  // Each item's own reason, by name; a long list ends with a count. What
  // left the Trash without getting back is said apart: it is not there.
  constexpr size_t kNamed = 3;
  QStringList inTrash;
  QStringList outside;
  size_t inTrashCount = 0;
  size_t outsideCount = 0;
  // Counting goes on after the third name of a list, so the totals stay exact: with five items in
  // the Trash, three are named, the count reaches 5 and "2 more" is added. The limit holds for
  // each list separately, so up to six names can appear.
  for (size_t i = 0; i < stayed; ++i) {
    const bool left = leftOutsideTheTrash(reasons[i]);
    size_t& count = left ? outsideCount : inTrashCount;
    if (count++ >= kNamed) continue;
    const std::string& path = paths[i];
    // Only the part after the last slash is shown, so "Documents/a.txt" is named "a.txt"; a path
    // without a slash is shown whole.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    (left ? outside : inTrash) << tr("%1 — %2").arg(QString::fromStdString(name), putBackReason(reasons[i]));
  }
  if (inTrashCount > kNamed) inTrash << tr("%1 more").arg(inTrashCount - kNamed);
  if (outsideCount > kNamed) outside << tr("%1 more").arg(outsideCount - kNamed);
  // Each sentence gets its count and its list in a single arg call. Chained calls would search the
  // inserted text again, and a file name containing "%2" would be taken for a placeholder. The
  // count is made a string first because this form of arg takes only strings.
  QStringList said;
  if (inTrashCount > 0)
    said << tr("%1 stayed in the Trash: %2.").arg(QString::number(inTrashCount), inTrash.join("; "));
  if (outsideCount > 0)
    said << tr("%1 left the Trash but could not go back: %2.").arg(QString::number(outsideCount), outside.join("; "));
  return said.join(' ');
}

}  // namespace bm
