/*
 * Turns a progress event into one translated status line. A finished event is worded by its phase
 * alone; otherwise the step decides, and a walking step takes the first detail the event has:
 * target, item count, then path. An event with none of these gives an empty string.
 */
#include "cleanup/qt/ProgressWords.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>

namespace bm {
namespace {

QString finishedWords(Phase phase) {
  switch (phase) {
    case Phase::scanning:
      return QCoreApplication::translate("ProgressWords", "Scan complete");
    case Phase::cleaning:
      return QCoreApplication::translate("ProgressWords", "Clean complete");
    case Phase::scanningLeftovers:
      return QCoreApplication::translate("ProgressWords", "Leftover scan complete");
    case Phase::cleaningLeftovers:
      return QCoreApplication::translate("ProgressWords", "Leftover clean complete");
  }
  return {};
}

}  // namespace

QString progressWords(const ProgressEvent& event, const std::function<std::string(const std::string&)>& titleOf) {
  // Tested first, so the step and details of a finished event are not looked at.
  if (event.kind == ProgressKind::finished) return finishedWords(event.phase);
  switch (event.step) {
    case ProgressStep::checking:
      return QCoreApplication::translate("ProgressWords", "Checking caches");
    case ProgressStep::measuringFreeable:
      return QCoreApplication::translate("ProgressWords", "Measuring what emptying the Trash frees");
    case ProgressStep::removing:
      return QCoreApplication::translate("ProgressWords", "Cleaning caches");
    case ProgressStep::walking:
      break;
  }
  if (event.targetID) {
    const std::string title = titleOf ? titleOf(*event.targetID) : std::string();
    // Without a title, or without a `titleOf` to ask, the identifier itself is shown.
    return QCoreApplication::translate("ProgressWords", "Scanning %1")
        .arg(QString::fromStdString(title.empty() ? *event.targetID : title));
  }
  if (event.itemsProcessed > 0) {
    // The plural form takes an int, so a 64-bit count is capped first: 3,000,000,000 items read as
    // 2,147,483,647, not as a negative number.
    const auto scanned = static_cast<int>(std::min<uint64_t>(event.itemsProcessed, INT_MAX));
    return QCoreApplication::translate("ProgressWords", "%n item(s) scanned", nullptr, scanned);
  }
  if (event.currentTarget)
    return QCoreApplication::translate("ProgressWords", "Scanning %1")
        .arg(QString::fromStdString(*event.currentTarget));
  return {};
}

}  // namespace bm
