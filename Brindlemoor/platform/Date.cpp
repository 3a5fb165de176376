/*
 * Reads the system clocks and converts dates to and from ISO 8601 text. Parsing takes the fixed
 * 19-character part first, then an optional fraction, then a required zone, and refuses anything
 * left over.
 */
#include "platform/Date.h"

#include <time.h>

#include <cmath>
#include <cstdio>

namespace bm {

Date Date::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return fromTimespec(ts.tv_sec, ts.tv_nsec);
}

uint64_t uptimeNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

std::string Date::iso8601() const {
  // Floor keeps times before 1970 right: -0.5 becomes -1 and prints 1969-12-31T23:59:59Z, where a
  // plain cast would give 0.
  time_t seconds = static_cast<time_t>(std::floor(secondsSince1970));
  tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return buffer;
}

std::optional<Date> Date::parseIso8601(const std::string& text) {
  int year, month, day, hour, minute, second, consumed = 0;
  // %n is not counted among the six results; requiring 19 consumed characters refuses shortened
  // fields such as "2026-1-2".
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &consumed) !=
          6 ||
      consumed != 19)
    return std::nullopt;
  // Second 60 admits a leap second, which timegm carries into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  size_t at = 19;
  double fraction = 0;
  if (at < text.size() && text[at] == '.') {
    double scale = 0.1;
    ++at;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fraction += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  long offset = 0;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-') && text[at + 3] == ':') {
    int oh = 0, om = 0;
    if (std::sscanf(text.c_str() + at + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
    // Local time is ahead of UTC for "+", so the offset is subtracted at the end: 10:00 with
    // "+02:00" is 7200 seconds, giving 08:00 UTC.
    offset = (oh * 3600L + om * 60L) * (text[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  time_t seconds = timegm(&parts);
  return Date{static_cast<double>(seconds - offset) + fraction};
}

}  // namespace bm
