#include "model/RelativeTimeText.h"

#include <cmath>
#include <ctime>

namespace bm {
namespace {

const char* const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

std::tm localTime(double seconds) {
  std::time_t time = static_cast<std::time_t>(std::floor(seconds));
  std::tm parts{};
  localtime_r(&time, &parts);
  return parts;
}

}  // namespace

std::string relativeTimeText(int64_t secondsSince1970, Date now) {
  const double moment = static_cast<double>(secondsSince1970);
  const double elapsed = now.secondsSince1970 - moment;
  auto count = [&](double unit) { return std::to_string(static_cast<int64_t>(std::floor(elapsed / unit))); };
  if (elapsed < 60) return "just now";
  if (elapsed < 3600) return count(60) + " min ago";
  if (elapsed < 86400) return count(3600) + " h ago";
  if (elapsed < 172800) return "yesterday";
  if (elapsed < 2678400) return count(86400) + " days ago";
  const std::tm then = localTime(moment);
  const std::tm today = localTime(now.secondsSince1970);
  std::string text = std::string(monthNames[then.tm_mon]) + " " + std::to_string(then.tm_mday);
  if (then.tm_year != today.tm_year) text += ", " + std::to_string(then.tm_year + 1900);
  return text;
}

}  // namespace bm
