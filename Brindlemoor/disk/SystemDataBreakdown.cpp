/*
 * Picks the sized, counted parts out of a breakdown and gives their share of its total.
 */
#include "disk/SystemDataBreakdown.h"

#include <algorithm>

namespace bm {

std::vector<SystemDataPart> SystemDataBreakdown::namedParts() const {
  std::vector<SystemDataPart> named;
  for (const auto& part : parts)
    if (part.bytes && *part.bytes != 0 && part.countsTowardNamed) named.push_back(part);
  return named;
}

std::optional<double> SystemDataBreakdown::namedFraction() const {
  // The division below needs a total that is present and nonzero.
  if (!totalBytes || *totalBytes == 0) return std::nullopt;
  return std::min(static_cast<double>(namedBytes) / static_cast<double>(*totalBytes), 1.0);
}

}  // namespace bm
