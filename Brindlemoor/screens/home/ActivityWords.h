#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>
#include <vector>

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
  // What a Put Back left, each item by name with its reason (a long list
  // ends with a count), what left the Trash without getting back said apart:
  // "1 stayed in the Trash: a — …." Empty when nothing stayed. `paths` are
  // the items' former paths, `reasons` why each stayed, in the same order.
  static QString putBackStayed(const std::vector<std::string>& paths, const std::vector<PutBackReason>& reasons);
};

}  // namespace bm
