/*
 * Words day spans and reading ages, leaving plural forms to Qt's %n.
 */
#include "disk/qt/GrowthWords.h"

#include "platform/DateText.h"

namespace bm {

QString GrowthWords::about(DaySpan span) {
  if (span.unit == DaySpan::Unit::underADay) return tr("less than a day");
  return tr("about %n day(s)", nullptr, span.count);
}

QString GrowthWords::approx(DaySpan span) {
  switch (span.unit) {
    case DaySpan::Unit::underADay:
      return tr("within a day");
    case DaySpan::Unit::months:
      return tr("~%n month(s)", nullptr, span.count);
    case DaySpan::Unit::days:
      break;
  }
  return tr("~%n day(s)", nullptr, span.count);
}

QString GrowthWords::readingAge(Date reading, Date now) {
  // The cast drops the fraction, so 59 seconds give 0 and read "just now", as does a reading from
  // the future. Hours are cut as well: 119 minutes read "1 h ago". From 1440 minutes, a full day,
  // the date is shown.
  const auto minutes = static_cast<int64_t>((now.secondsSince1970 - reading.secondsSince1970) / 60);
  if (minutes <= 0) return tr("just now");
  if (minutes <= 59) return tr("%1 min ago").arg(minutes);
  if (minutes <= 1439) return tr("%1 h ago").arg(minutes / 60);
  return QString::fromStdString(dateText::abbreviatedDateAndTime(reading));
}

QString GrowthWords::days(int count) {
  return tr("%n day(s)", nullptr, count);
}

}  // namespace bm
