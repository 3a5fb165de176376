#include "disk/qt/GrowthWords.h"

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

QString GrowthWords::days(int count) {
  return tr("%n day(s)", nullptr, count);
}

}  // namespace bm
