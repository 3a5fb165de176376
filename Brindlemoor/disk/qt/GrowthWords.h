#pragma once

#include <QCoreApplication>
#include <QString>

#include "disk/GrowthTexts.h"
#include "platform/Date.h"

namespace bm {

// Growth's words for spans of days, shared by its cards, its chart, the
// companion and its notifications, in one translation context.
class GrowthWords {
  Q_DECLARE_TR_FUNCTIONS(GrowthWords)

 public:
  // "less than a day", "about a day", "about 7 days".
  static QString about(DaySpan span);
  // "within a day", "~1 day", "~90 days", "~3 months".
  static QString approx(DaySpan span);
  // "1 day", "7 days".
  static QString days(int count);
  // How old a free-space reading is: "just now", "12 min ago", "3 h ago",
  // then its date and time (a reading from the future reads "just now").
  static QString readingAge(Date reading, Date now);
};

}  // namespace bm
