#include "screens/home/PageNoticeText.h"

#include "vault/qt/MoveWords.h"
#include "vault/qt/PlanWords.h"

namespace bm {
namespace {

QString countedItems(int64_t count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString emptiedText(int64_t back, int64_t emptied) {
  if (back == 0)
    return QStringLiteral("The Trash was emptied: what moved from here (") + countedItems(emptied) +
           QStringLiteral(") can't come back, and its space is free now.");
  return QStringLiteral("Put back ") + QString::number(back) + QStringLiteral(". ") + countedItems(emptied) +
         (emptied == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
         QStringLiteral(" emptied from the Trash and can't come back.");
}

}  // namespace

QString pageNoticeText(const PageNotice& notice) {
  using Kind = PageNotice::Kind;
  switch (notice.kind) {
    case Kind::scanFailed:
      return QStringLiteral("The scan couldn't finish: ") + QString::fromStdString(notice.detail) +
             QStringLiteral(" Nothing on your disk was changed.");
    case Kind::nothingMayMove:
      return refusedPlanNotice(notice.reasons);
    case Kind::nothingMoved:
      return nothingMovedNotice(notice.move);
    case Kind::putBack:
      return QStringLiteral("Put back \u2014 ") + countedItems(notice.count) +
             QStringLiteral(" returned to their original locations.");
    case Kind::alreadyBack:
      return QStringLiteral("Nothing to put back \u2014 ") + countedItems(notice.count) +
             (notice.count == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
             QStringLiteral(" already back in their original locations.");
    case Kind::notRestored:
      return QStringLiteral("Put back ") + QString::number(notice.count) + QStringLiteral(". ") +
             QString::number(notice.remaining) +
             QStringLiteral(
                 " couldn't be restored. Their original locations may be occupied, or the files in Trash "
                 "may have changed. Resolve the conflict and try again, or review them in Activity.");
    case Kind::journalLost:
      return QStringLiteral("Put back ") + QString::number(notice.count) +
             QStringLiteral(". The journal no longer holds this move, so the other ") +
             QString::number(notice.remaining) +
             QStringLiteral(" can't be put back from here. Look for them in the Trash in Files.");
    case Kind::trashEmptied:
      return emptiedText(notice.count, notice.remaining);
  }
  return {};
}

}  // namespace bm
