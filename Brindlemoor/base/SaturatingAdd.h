#pragma once

#include <cstdint>

namespace bm {

// Saturating byte arithmetic: totals never wrap.
inline uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  uint64_t sum = a + b;
  return sum < a ? UINT64_MAX : sum;
}

}  // namespace bm
