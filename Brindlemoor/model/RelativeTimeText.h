#pragma once

#include <cstdint>
#include <string>

#include "platform/Date.h"

namespace bm {

// How long ago a moment was, in the app's short words: "just now", "12 min
// ago", "3 h ago", "yesterday", "5 days ago", else the date in the user's
// locale ("March 5", with the year when it is not this year's).
std::string relativeTimeText(int64_t secondsSince1970, Date now);

}  // namespace bm
