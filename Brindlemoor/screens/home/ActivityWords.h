#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

#include "platform/Date.h"
#include "vault/PutBackReason.h"

namespace bm {

// Activity's words (moves, Put Back, events), in one translation context.
class ActivityWords {
  Q_DECLARE_TR_FUNCTIONS(ActivityWords)

 public:
  // The date of an Activity item: "Today 3:07 PM", "Yesterday 9:12 AM", else
  // "Fri, Mar 14" (the user's locale and time zone).
  static QString date(Date date, Date now);
  // A journal entry's title or group as the journal stores it (JournalLabels.h).
  static QString label(const std::string& stored);
  // Why Put Back left an item in the Trash.
  static QString putBackReason(const PutBackReason& reason);
};

}  // namespace bm
