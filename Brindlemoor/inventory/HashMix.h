#pragma once

#include <cstddef>
#include <functional>

namespace bm::hashing {

// Folds one more hash into a running seed (the boost formula, 64-bit).
inline void mix(size_t& seed, size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

template <typename T>
void mixValue(size_t& seed, const T& value) {
  mix(seed, std::hash<T>{}(value));
}

}  // namespace bm::hashing
