#pragma once

#include <ctime>

#include "platform/Date.h"

namespace bm::test {

// `hour` o'clock, local time, `days` before 2024-05-15 (a Wednesday): the
// calendar-day texts count in the local time zone.
inline Date daysBefore(int days, int hour = 12) {
  tm parts{};
  parts.tm_year = 124;
  parts.tm_mon = 4;
  parts.tm_mday = 15 - days;
  parts.tm_hour = hour;
  parts.tm_isdst = -1;
  return Date::fromSeconds(static_cast<double>(std::mktime(&parts)));
}

}  // namespace bm::test
