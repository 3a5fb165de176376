#pragma once

#include <string>
#include <vector>

namespace bm {

// The pieces of `text` between separators, empty ones dropped.
std::vector<std::string> nonEmptyPieces(const std::string& text, char separator);

}  // namespace bm
