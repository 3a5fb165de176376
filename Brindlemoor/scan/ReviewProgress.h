#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bm {

// Progress of a review: the walk reports `walking`; the reviews report their
// later stages with the same record.
struct ReviewProgress {
  enum class Stage { walking, dating, comparing };

  Stage stage = Stage::walking;
  uint64_t itemsSeen = 0;
  std::optional<std::string> currentPath;
  double budgetFraction = 0;  // 0...1

  bool operator==(const ReviewProgress&) const = default;
};

}  // namespace bm
