#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/AppRecords.h"
#include "platform/Date.h"

namespace bm {

// The texts of the Apps screen's rows and details. Lists of candidates come
// fullest first; a row shows the first that fits on one line.

// The fact line of an installed app.
std::vector<std::string> rowFacts(const InstalledApp& app, Date now);
// The status line of a left-behind app, kept for a reinstall or not.
std::vector<std::string> statusText(const LeftBehindApp& app, bool kept);

// How long ago, in calendar days of the local time zone: "today",
// "yesterday", "5 days ago", "2 weeks ago", "3 months ago", "2 years ago".
std::string relativeAgeText(Date date, Date now);
// The day: "today", "yesterday", "on Tuesday", else "on" and the day and
// short month in the user's locale's order.
std::string relativeDayText(Date date, Date now);

// What a leftover location holds, and its short group label.
std::string leftoverLocationDescription(std::string_view locationId);
std::string leftoverLocationShortLabel(std::string_view locationId);
// The locations whose leftovers can hold things the user made.
const std::set<std::string>& userDataLocationIds();

// formatByteCount with the decimal dropped from 10 on ("12.4 GB" → "12 GB").
std::string formatByteCountCompact(uint64_t bytes);

// Whole calendar days from the start of `date`'s day to the start of
// `now`'s, in the local time zone (negative for a later date).
int64_t calendarDaysBetween(Date date, Date now);

}  // namespace bm
