/*
 * Cuts text at one separator character, so "a,,b," split at ',' gives "a" and "b".
 */
#include "sweep/TextPieces.h"

namespace bm {

std::vector<std::string> nonEmptyPieces(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // With `<=` an empty text still enters once, finds no piece and ends, since start becomes 1.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace bm
