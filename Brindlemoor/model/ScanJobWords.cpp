/*
 * Builds the sentences for checking items and moving them to the Trash. Each text comes from the
 * translation catalogue with a count that picks its plural form; sizes and large counts are
 * formatted first and then put in its numbered places.
 */
#include "model/ScanJobWords.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>

#include "base/ByteFormat.h"
#include "vault/FormatCompactCount.h"

namespace bm {
namespace {

// Only picks the plural form: a count past int reads as many.
int form(int64_t count) {
  // Clamped before narrowing, so 3,000,000,000 becomes 2,147,483,647 instead of wrapping to a
  // negative count.
  return static_cast<int>(std::clamp<int64_t>(count, INT_MIN, INT_MAX));
}

QString bytesText(uint64_t bytes) {
  return QString::fromStdString(formatByteCount(bytes));
}

// Grouped up to 9,999, then compact ("12K").
QString compactCount(int64_t count) {
  return QString::fromStdString(formatCompactCount(count));
}

}  // namespace

QString planJobTitle(int64_t paths) {
  return QCoreApplication::translate("ScanJobWords", "Checking %n item(s) before they move", nullptr, form(paths));
}

// translate() fills in %n itself; arg() then fills %1 with the size.
QString planClosingLine(int64_t items, uint64_t bytes) {
  return QCoreApplication::translate("ScanJobWords", "Checked: %n item(s) · %1, waiting for you to confirm.", nullptr,
                                     form(items))
      .arg(bytesText(bytes));
}

QString moveJobTitle(int64_t items) {
  return QCoreApplication::translate("ScanJobWords", "Moving %n item(s) to the Trash", nullptr, form(items));
}

// The plural follows the files read, which appear as %3 in compact form, not the items being
// checked.
QString checkingDetail(const ScanWork& work) {
  return QCoreApplication::translate("ScanJobWords", "Checking %1 of %2 · %3 file(s) read", nullptr, form(work.entries))
      .arg(std::min(work.done + 1, work.total))
      .arg(work.total)
      .arg(compactCount(work.entries));
}

// The numbers take %1 and %2 first, as arg() fills the lowest place left; the two sizes then take
// %3 and %4 together.
QString movedLine(const ScanWork& work) {
  return QCoreApplication::translate("ScanJobWords", "Moved %1 of %2 · %3 of %4")
      .arg(work.moved)
      .arg(work.total)
      .arg(bytesText(work.movedBytes), bytesText(work.totalBytes));
}

QString movingDetail(const ScanWork& work) {
  return QCoreApplication::translate("ScanJobWords", "Moved %1 of %2 · %3 of %4 · %5 file(s) checked", nullptr,
                                     form(work.entries))
      .arg(work.moved)
      .arg(work.total)
      .arg(bytesText(work.movedBytes), bytesText(work.totalBytes), compactCount(work.entries));
}

// %n and the plural follow the moved items, so the count left behind needs its own texts: 1 is
// written out in the first, larger counts fill %2 in the second. Zero left means the move ran to
// its end and gets the Put Back hint.
QString moveClosingLine(int64_t moved, uint64_t bytes, int64_t left) {
  // What a stop left is said in the same sentence: one text for each form of
  // its count.
  if (left == 1)
    return QCoreApplication::translate(
               "ScanJobWords", "%n item(s) · %1 went to the Trash; stopped, 1 left where it was.", nullptr, form(moved))
        .arg(bytesText(bytes));
  if (left > 1)
    return QCoreApplication::translate("ScanJobWords",
                                       "%n item(s) · %1 went to the Trash; stopped, %2 left where they were.", nullptr,
                                       form(moved))
        .arg(bytesText(bytes))
        .arg(left);
  return QCoreApplication::translate("ScanJobWords",
                                     "%n item(s) · %1 went to the Trash. Put them back from Activity at any time.",
                                     nullptr, form(moved))
      .arg(bytesText(bytes));
}

}  // namespace bm
