/*
 * Turns each kind of snapper failure into a phrase that can stand alone or follow a dash.
 */
#include "disk/qt/SnapperWords.h"

namespace bm {

QString SnapperWords::failure(const SnapperFailure& failure) {
  using Kind = SnapperFailure::Kind;
  switch (failure.kind) {
    case Kind::said:
      break;
    case Kind::exitStatus:
      return tr("snapper exited with status %1").arg(failure.status);
    case Kind::unreadableListing:
      return tr("snapper\u2019s listing could not be read");
    case Kind::notRun:
      return tr("snapper couldn\u2019t be run: %1").arg(QString::fromStdString(failure.text));
    case Kind::stopped:
      return tr("snapper was stopped before it finished");
    case Kind::timedOut:
      // For a timeout, status holds the limit in seconds, not an exit status.
      return tr("snapper did not finish within %1 seconds and was stopped").arg(failure.status);
    case Kind::outputCut:
      return tr("snapper\u2019s output could not be read to its end");
    case Kind::unconfirmed:
      return tr("couldn\u2019t confirm: the snapshot list could not be read again");
    case Kind::stillListed:
      return tr("still listed after deleting");
  }
  // Reached for said, whose text is passed on untranslated.
  return QString::fromStdString(failure.text);
}

QString SnapperWords::listFailed(const SnapperFailure& failure) {
  // What the system answered is quoted; the rest is said plainly.
  if (failure.kind == SnapperFailure::Kind::said)
    return tr("Couldn\u2019t list snapshots \u2014 Linux said: %1").arg(QString::fromStdString(failure.text));
  // The phrase from failure() completes the line: an exit status of 3 gives "Couldn’t list
  // snapshots — snapper exited with status 3".
  return tr("Couldn\u2019t list snapshots \u2014 %1").arg(SnapperWords::failure(failure));
}

}  // namespace bm
