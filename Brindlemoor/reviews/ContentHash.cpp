/*
 * Mixes input into four 64-bit lanes, 32 bytes at a time, and folds the lanes into two words at
 * the end. Bytes that do not fill a stripe wait in the pending buffer, so the value depends on the
 * bytes and their order, not on how the calls cut them.
 */
#include "reviews/ContentHash.h"

#include <bit>
#include <cstring>

namespace bm {
namespace {

constexpr uint64_t kPrime1 = 0x9e3779b185ebca87u;
constexpr uint64_t kPrime2 = 0xc2b2ae3d27d4eb4fu;
constexpr uint64_t kPrime3 = 0x165667b19e3779f9u;

// Copied because the address may be unaligned; the value follows the machine's byte order.
uint64_t load(const uint8_t* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint64_t round(uint64_t lane, uint64_t input) {
  lane += input * kPrime2;
  lane = std::rotl(lane, 31);
  return lane * kPrime1;
}

uint64_t avalanche(uint64_t h) {
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

}  // namespace

void ContentHash::stripe(const uint8_t* at) {
  for (size_t lane = 0; lane < 4; ++lane) lanes_[lane] = round(lanes_[lane], load(at + 8 * lane));
}

// Between calls fewer than 32 bytes are pending. With 20 pending, 50 more fill one stripe with 12,
// hash the next 32 in place and leave 6.
void ContentHash::update(std::span<const uint8_t> bytes) {
  total_ += bytes.size();
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  if (pendingBytes_ > 0) {
    const size_t taken = std::min(left, pending_.size() - pendingBytes_);
    std::memcpy(pending_.data() + pendingBytes_, at, taken);
    pendingBytes_ += taken;
    at += taken;
    left -= taken;
    if (pendingBytes_ < pending_.size()) return;
    stripe(pending_.data());
    pendingBytes_ = 0;
  }
  for (; left >= 32; at += 32, left -= 32) stripe(at);
  std::memcpy(pending_.data(), at, left);
  pendingBytes_ = left;
}

// Works on a copy of the lanes, so more input may still follow.
ContentHash::Value ContentHash::finish() const {
  std::array<uint64_t, 4> lanes = lanes_;
  // The last partial stripe, zero-padded; the length tells it from zeros.
  std::array<uint8_t, 32> last{};
  std::memcpy(last.data(), pending_.data(), pendingBytes_);
  for (size_t lane = 0; lane < 4; ++lane) lanes[lane] = round(lanes[lane], load(last.data() + 8 * lane));
  const uint64_t first =
      std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18) + total_;
  const uint64_t second =
      (lanes[0] * kPrime3) ^ std::rotl(lanes[1], 29) ^ (lanes[2] * kPrime1) ^ std::rotl(lanes[3], 43) ^ ~total_;
  return {avalanche(first), avalanche(second ^ avalanche(first))};
}

}  // namespace bm
