#pragma once

#include <cstdint>
#include <string>

namespace bm {

// The count text of the scan model's detail lines: up to 9,999 a grouped
// number ("9,999"), above that the short compact form ("10K", "1.2M").
// Always "." for the decimal mark, whatever the user's locale.
std::string formatCompactCount(int64_t count);

}  // namespace bm
