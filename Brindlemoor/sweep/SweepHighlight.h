#pragma once

#include <cstdint>
#include <string>

namespace bm {

// One of the largest catalogue targets a Sweep found.
struct SweepHighlight {
  std::string title;
  uint64_t bytes = 0;
  bool operator==(const SweepHighlight&) const = default;
};

}  // namespace bm
