/*
 * Turns a failed change of the autostart entry into one sentence for the user, chosen by the error
 * number and by whether the entry was being written or removed. The overload for exceptions
 * unwraps a LoginItemError and hands its failure to the first, with a general sentence for other
 * errors.
 */
#include "app/LoginItemWords.h"

#include <cerrno>

#include "base/HomePath.h"
#include "platform/FileStatus.h"

namespace bm {

QString LoginItemWords::failure(const LoginItemFailure& failure, std::string_view home) {
  const QString folder = QString::fromStdString(abbreviatedHomePath(failure.folder, home));
  const bool saving = failure.action == LoginItemFailure::Action::saving;
  switch (failure.errorNumber) {
    case EACCES:
    case EPERM:
      return (saving ? tr("Brindlemoor couldn't write its autostart entry in %1 because permission was denied. "
                          "Make that folder writable for you, then try again.")
                     : tr("Brindlemoor couldn't remove its autostart entry from %1 because permission was denied. "
                          "Make that folder writable for you, then try again."))
          .arg(folder);
    case EROFS:
      return (saving ? tr("Brindlemoor couldn't write its autostart entry in %1 because that folder is on a "
                          "read-only file system.")
                     : tr("Brindlemoor couldn't remove its autostart entry from %1 because that folder is on a "
                          "read-only file system."))
          .arg(folder);
    case ENOSPC:
    case EDQUOT:
      // A full disk explains only a failed write; a failed removal goes on to the general sentence
      // below.
      if (!saving) break;
      return tr("Brindlemoor couldn't write its autostart entry in %1 because the disk is full. Free some space, "
                "then try again.")
          .arg(folder);
    default:
      break;
  }
  // Error number 0 means there is no system text to show, so the failure's own detail is used,
  // with home paths shortened.
  const QString reason = QString::fromStdString(failure.errorNumber != 0 ? systemErrorText(failure.errorNumber)
                                                                         : homeAbbreviatedLine(failure.detail, home));
  // Both values go into one arg call: with two chained calls, a folder name containing %2 would
  // have the reason put into it.
  return (saving ? tr("Brindlemoor couldn't write its autostart entry in %1 (%2). Try again, or check that folder.")
                 : tr("Brindlemoor couldn't remove its autostart entry from %1 (%2). Try again, or check that "
                      "folder."))
      .arg(folder, reason);
}

QString LoginItemWords::failure(const std::exception& error, std::string_view home) {
  // The pointer form of the cast gives null for other errors and does not throw.
  if (const auto* loginItem = dynamic_cast<const LoginItemError*>(&error)) return failure(loginItem->failure(), home);
  return tr("Brindlemoor couldn't change its autostart entry (%1). Try again.")
      .arg(QString::fromStdString(homeAbbreviatedLine(error.what(), home)));
}

}  // namespace bm
