#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bm {

// Finds the size figures of a text and tells which figures of an answer
// match no figure of the facts it was given, so an answer never adds a size
// of its own. Units are matched in any case and every written form ("GB",
// "GiB", "gigabytes", "GBs", "bytes", "B"), all powers of 1024, after any
// horizontal space (a no-break space too); digits of any script count. A
// comma before exactly three digits groups thousands; any other comma is a
// decimal mark.
namespace IntelligenceGuard {

struct Figure {
  std::string text;  // as written
  double bytes = 0;  // the number times the unit
  double unit = 0;   // the unit's bytes
  bool operator==(const Figure&) const = default;
};

std::vector<Figure> figures(std::string_view text);

// The text of every figure of the answer that no measured figure is within
// max(2 % of the measured size, 0.051 of the stated unit) of, in order.
std::vector<std::string> unmatchedFigures(std::string_view answer, std::string_view facts);

}  // namespace IntelligenceGuard
}  // namespace bm
