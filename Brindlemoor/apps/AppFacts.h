#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "apps/AppRecords.h"
#include "platform/Date.h"

namespace bm {

// The facts of the Apps screen's rows and details; the screen words them.

// How long ago, in calendar days of the local time zone: today, yesterday,
// days under two weeks, weeks under 60 days, months under two years, then
// years.
struct RelativeAge {
  enum class Unit { today, yesterday, days, weeks, months, years };
  Unit unit = Unit::today;
  int64_t count = 0;  // of `unit`; 0 for today and yesterday
  bool operator==(const RelativeAge&) const = default;
};
RelativeAge relativeAge(Date date, Date now);

// The day: today, yesterday, a weekday within the week (its English name),
// else the day and short month in the user's locale's order.
struct RelativeDay {
  enum class Kind { today, yesterday, weekday, date };
  Kind kind = Kind::today;
  std::string day;  // the weekday or the date
  bool operator==(const RelativeDay&) const = default;
};
RelativeDay relativeDay(Date date, Date now);

// The group a leftover location counts in.
LeftoverGroup leftoverGroup(std::string_view locationId);
// The locations whose leftovers can hold things the user made.
const std::set<std::string>& userDataLocationIds();

// formatByteCount with the decimal dropped from 10 on ("12.4 GB" → "12 GB").
std::string formatByteCountCompact(uint64_t bytes);

// Whole calendar days from the start of `date`'s day to the start of
// `now`'s, in the local time zone (negative for a later date).
int64_t calendarDaysBetween(Date date, Date now);

}  // namespace bm
