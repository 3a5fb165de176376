#include "screens/home/ActivityWords.h"

#include "platform/DateText.h"

namespace bm {

QString ActivityWords::date(Date date, Date now) {
  const QString time = QString::fromStdString(dateText::shortTime(date));
  if (dateText::isSameDay(date, now)) return tr("Today %1").arg(time);
  if (dateText::isDayBefore(date, now)) return tr("Yesterday %1").arg(time);
  return QString::fromStdString(dateText::shortWeekdayDayAndMonth(date));
}

}  // namespace bm
