#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bm {

// The swap files a /proc/swaps text lists (its "file" entries, not the
// partitions), their names unescaped as the kernel writes them ("\040" for
// a space).
std::vector<std::string> swapFilesListed(std::string_view procSwaps);

// The swap files Linux uses now, as /proc/swaps lists them; none when it
// cannot be read.
std::vector<std::string> swapFilesInUse();

}  // namespace bm
