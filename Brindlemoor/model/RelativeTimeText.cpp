/*
 * Picks the wording for a past moment by walking a ladder of upper bounds in seconds, smallest
 * first; from 31 days on it gives the date instead.
 */
#include "model/RelativeTimeText.h"

#include <QCoreApplication>
#include <cmath>

#include "platform/DateText.h"

namespace bm {

std::string relativeTimeText(int64_t secondsSince1970, Date now) {
  const double moment = static_cast<double>(secondsSince1970);
  const double elapsed = now.secondsSince1970 - moment;
  // Under 31 days, so every count fits an int.
  auto count = [&](double unit) { return static_cast<int>(std::floor(elapsed / unit)); };
  QString text;
  // A moment later than `now` has a negative elapsed time and lands here too.
  if (elapsed < 60) {
    text = QCoreApplication::translate("RelativeTimeText", "just now");
  } else if (elapsed < 3600) {
    const int minutes = count(60);
    text = QCoreApplication::translate("RelativeTimeText", "%n min ago", nullptr, minutes);
  } else if (elapsed < 86400) {
    // Rounded down: 7,199 s is still 1 h.
    const int hours = count(3600);
    text = QCoreApplication::translate("RelativeTimeText", "%n h ago", nullptr, hours);
  } else if (elapsed < 172800) {
    // Counts elapsed time, not calendar days: 24 h up to just under 48 h.
    text = QCoreApplication::translate("RelativeTimeText", "yesterday");
  } else if (elapsed < 2678400) {
    // Runs from 2 (172,800 s) to 30.
    const int days = count(86400);
    text = QCoreApplication::translate("RelativeTimeText", "%n day(s) ago", nullptr, days);
  } else {
    const Date then = Date::fromSeconds(moment);
    return dateText::dayAndFullMonth(then, !dateText::isSameYear(then, now));
  }
  return text.toStdString();
}

}  // namespace bm
