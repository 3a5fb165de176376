#pragma once

#include <QCoreApplication>

namespace bm {

// The companion's words (tray, popover, settings), in one translation context.
class CompanionWords {
  Q_DECLARE_TR_FUNCTIONS(CompanionWords)

 public:
  // Shared by onboarding and the settings, which must say it alike.
  static QString noNotificationService() {
    return tr("No notification service is running, so Brindlemoor cannot show notifications.");
  }
};

}  // namespace bm
