/*
 * Builds the text of a review's plan and move jobs from plain counts. The job titles and the
 * closing line pass their file count through one clamp to Qt's plural lookup, while byte totals
 * are formatted first and inserted as text. The closing line is picked by what moved, then by what
 * a stop left.
 */
#include "reviews/qt/ReviewMoveWords.h"

#include <algorithm>
#include <climits>

#include "base/ByteFormat.h"
#include "vault/qt/MoveWords.h"

namespace bm::reviewMoveWords {
namespace {

// Only picks the plural form: a count past int reads as many.
int pluralOf(int64_t count) {
  // Clamping comes before the cast because plain narrowing could wrap: 4294967297 would become 1
  // in a 32-bit int and take the singular.
  return static_cast<int>(std::clamp<int64_t>(count, INT_MIN, INT_MAX));
}

QString byteText(uint64_t bytes) {
  return QString::fromStdString(formatByteCount(bytes));
}

}  // namespace

QString planJobTitle(int64_t paths) {
  return ReviewMoveWords::tr("Checking %n file(s) before they move", nullptr, pluralOf(paths));
}

QString planJobDetail(int64_t done, int64_t total) {
  // Names the file being checked, not those finished: 0 done of 3 reads 1 of 3. The cap keeps 3
  // done from reading 4 of 3.
  return ReviewMoveWords::tr("Checking %1 of %2").arg(std::min(done + 1, total)).arg(total);
}

QString moveJobTitle(int64_t items) {
  return ReviewMoveWords::tr("Moving %n file(s) to the Trash", nullptr, pluralOf(items));
}

QString moveJobDetail(int64_t moved, int64_t total, uint64_t movedBytes, uint64_t totalBytes) {
  return ReviewMoveWords::tr("Moved %1 of %2 · %3 of %4")
      .arg(moved)
      .arg(total)
      .arg(byteText(movedBytes), byteText(totalBytes));
}

MoveClosing moveClosing(int64_t moved, uint64_t movedBytes, int64_t leftByStop, bool leftItsPlace) {
  // Tested first, so a stop before anything moved closes as failed, whatever leftByStop says.
  if (moved == 0) return {MoveClosing::Kind::failed, nothingMovedNotice(QStringList(), leftItsPlace)};
  const QString bytes = byteText(movedBytes);
  // What a stop left is said in the same sentence: one text for each form of
  // its count.
  if (leftByStop == 1)
    return {MoveClosing::Kind::stopped,
            ReviewMoveWords::tr("%n file(s) · %1 went to the Trash; stopped, 1 left where it was.", nullptr,
                                pluralOf(moved))
                .arg(bytes)};
  if (leftByStop > 1)
    return {MoveClosing::Kind::stopped,
            ReviewMoveWords::tr("%n file(s) · %1 went to the Trash; stopped, %2 left where they were.", nullptr,
                                pluralOf(moved))
                .arg(bytes)
                .arg(leftByStop)};
  // Reached with something moved and leftByStop at 0.
  return {MoveClosing::Kind::done,
          ReviewMoveWords::tr("%n file(s) · %1 went to the Trash. Put them back from Activity at any time.", nullptr,
                              pluralOf(moved))
              .arg(bytes)};
}

}  // namespace bm::reviewMoveWords
