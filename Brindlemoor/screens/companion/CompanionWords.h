#pragma once

#include <QCoreApplication>

#include "companion/qt/CompanionCenter.h"

namespace bm {

// The companion's words (tray, popover, settings), in one translation context.
class CompanionWords {
  Q_DECLARE_TR_FUNCTIONS(CompanionWords)

 public:
  // Shared by onboarding and the settings, which must say it alike.
  static QString noNotificationService() {
    return tr("No notification service is running, so Brindlemoor cannot show notifications.");
  }
  // The popover's footer when the companion could not start watching.
  static QString watchProblem(CompanionCenter::WatchProblem problem) {
    if (problem == CompanionCenter::WatchProblem::budgetRanOut)
      return tr("Not watching \u2014 Linux\u2019s file-watch limit (fs.inotify.max_user_watches) ran out");
    return tr("Not watching \u2014 Linux didn't allow it");
  }
};

}  // namespace bm
