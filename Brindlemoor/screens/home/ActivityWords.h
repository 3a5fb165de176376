#pragma once

#include <QCoreApplication>
#include <QString>

#include "platform/Date.h"

namespace bm {

// Activity's words (moves, Put Back, events), in one translation context.
class ActivityWords {
  Q_DECLARE_TR_FUNCTIONS(ActivityWords)

 public:
  // The date of an Activity item: "Today 3:07 PM", "Yesterday 9:12 AM", else
  // "Fri, Mar 14" (the user's locale and time zone).
  static QString date(Date date, Date now);
};

}  // namespace bm
