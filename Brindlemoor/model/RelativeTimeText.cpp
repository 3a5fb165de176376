#include "model/RelativeTimeText.h"

#include <cmath>

#include "platform/DateText.h"

namespace bm {

std::string relativeTimeText(int64_t secondsSince1970, Date now) {
  const double moment = static_cast<double>(secondsSince1970);
  const double elapsed = now.secondsSince1970 - moment;
  auto count = [&](double unit) { return std::to_string(static_cast<int64_t>(std::floor(elapsed / unit))); };
  if (elapsed < 60) return "just now";
  if (elapsed < 3600) return count(60) + " min ago";
  if (elapsed < 86400) return count(3600) + " h ago";
  if (elapsed < 172800) return "yesterday";
  if (elapsed < 2678400) return count(86400) + " days ago";
  const Date then = Date::fromSeconds(moment);
  return dateText::dayAndFullMonth(then, !dateText::isSameYear(then, now));
}

}  // namespace bm
