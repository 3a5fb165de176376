/*
 * Turns the scan model's notice into the translated text a page shows. The notice's kind picks the
 * wording, and its counts, detail or move fill the gaps; refused plans and moves that moved
 * nothing are worded by shared helpers. Plural forms come from Qt's %n, while a second number in
 * the same text goes in as %1.
 */
#include "screens/home/PageNoticeText.h"

#include <QCoreApplication>

#include "vault/qt/MoveWords.h"
#include "vault/qt/PlanWords.h"

namespace bm {
namespace {

// With nothing put back, one sentence says it all; otherwise two are joined. For back 2 and count
// 3 the result is "Put back 2." followed by the sentence that 3 items were emptied.
QString emptiedText(int64_t back, int64_t count) {
  const auto emptied = static_cast<int>(count);
  if (back == 0)
    return QCoreApplication::translate(
        "PageNoticeText",
        "The Trash was emptied: what moved from here (%n item(s)) can't come back, and its space is free now.", nullptr,
        emptied);
  // The trailing space in the first text separates the two sentences, so a translation has to keep
  // it.
  return QCoreApplication::translate("PageNoticeText", "Put back %1. ").arg(back) +
         QCoreApplication::translate("PageNoticeText", "%n item(s) were emptied from the Trash and can't come back.",
                                     nullptr, emptied);
}

}  // namespace

QString pageNoticeText(const PageNotice& notice) {
  using Kind = PageNotice::Kind;
  // translate() takes its plural number as an int, hence the casts. Numbers placed with arg() are
  // passed uncast.
  const auto count = static_cast<int>(notice.count);
  const auto remaining = static_cast<int>(notice.remaining);
  switch (notice.kind) {
    case Kind::scanFailed:
      // The detail goes in after translation and in a single arg() call, so a percent sign inside
      // it is not taken for another placeholder.
      return QCoreApplication::translate("PageNoticeText",
                                         "The scan couldn't finish: %1 Nothing on your disk was changed.")
          .arg(QString::fromStdString(notice.detail));
    case Kind::nothingMayMove:
      return refusedPlanNotice(notice.count, notice.reasons);
    case Kind::nothingMoved:
      return nothingMovedNotice(notice.move, notice.home);
    case Kind::putBack:
      return QCoreApplication::translate(
          "PageNoticeText", "Put back \u2014 %n item(s) returned to their original locations.", nullptr, count);
    case Kind::alreadyBack:
      return QCoreApplication::translate(
          "PageNoticeText", "Nothing to put back \u2014 %n item(s) were already back in their original locations.",
          nullptr, count);
    case Kind::notRestored:
      // translate() fills %n with the remaining number first, then arg() fills %1 with the count:
      // count 3 and remaining 2 give "Put back 3. 2 couldn't be restored."
      return QCoreApplication::translate(
                 "PageNoticeText",
                 "Put back %1. %n couldn't be restored. Their original locations may be occupied, or the files in "
                 "Trash may have changed. Resolve the conflict and try again, or review them in Activity.",
                 nullptr, remaining)
          .arg(notice.count);
    case Kind::journalLost:
      return QCoreApplication::translate("PageNoticeText",
                                         "Put back %1. The journal no longer holds this move, so the other %n can't "
                                         "be put back from here. Look for them in the Trash in Files.",
                                         nullptr, remaining)
          .arg(notice.count);
    case Kind::trashEmptied:
      return emptiedText(notice.count, notice.remaining);
    case Kind::leftOutside:
      return QCoreApplication::translate(
                 "PageNoticeText",
                 "Put back %1. %n left the Trash but couldn't go back: a folder on the way back moved meanwhile. "
                 "Activity says where they lie.",
                 nullptr, remaining)
          .arg(notice.count);
  }
  // The switch has no default, so compilers that check enum switches can point out a kind without
  // a case; such a value ends here as an empty text.
  return {};
}

}  // namespace bm
