#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace bm {

// A fast 128-bit hash of a file's contents, to sort many copies of one size
// into likely-equal piles before their bytes are compared. Not a digest:
// equal hashes only say where to look, the bytes decide.
class ContentHash {
 public:
  using Value = std::array<uint64_t, 2>;

  void update(std::span<const uint8_t> bytes);
  Value finish() const;

 private:
  void stripe(const uint8_t* at);

  std::array<uint64_t, 4> lanes_{0x243f6a8885a308d3u, 0x13198a2e03707344u, 0xa4093822299f31d0u, 0x082efa98ec4e6c89u};
  std::array<uint8_t, 32> pending_{};
  size_t pendingBytes_ = 0;
  uint64_t total_ = 0;
};

}  // namespace bm
