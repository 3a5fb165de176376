#pragma once

#include <cstdint>
#include <string>

namespace bm {

// The one text for an amount of space: "0 B", "1023 B", "1.2 KB", "465 GB".
// Units of 1024; one decimal below 100, the whole part (truncated) from 100
// on; "." as the decimal mark whatever the locale. Pure; any thread.
std::string formatByteCount(uint64_t bytes);

}  // namespace bm
