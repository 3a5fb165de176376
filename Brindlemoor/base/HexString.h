#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace bm {

// The bytes of a digest as lower-case two-digit hexadecimal, nothing between
// them (a SHA-256 digest gives 64 characters).
std::string hexString(std::span<const uint8_t> digest);

}  // namespace bm
