#include "base/ByteFormat.h"

#include <charconv>
#include <cmath>

namespace bm {

namespace {

constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};

// std::to_chars never consults the locale (Qt sets LC_NUMERIC from the
// environment, so printf could write "1,2"), and rounds the exact binary value
// to nearest with ties to even, as "%.1f" does.
std::string fixed(double value, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string formatByteCount(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) * 0.0009765625;
  int unit = 1;
  for (int step = 0; step < 3 && value >= 1024.0; ++step) {
    value *= 0.0009765625;
    ++unit;
  }
  if (value >= 100.0) return fixed(std::trunc(value), 0) + " " + kUnits[unit];
  return fixed(value, 1) + " " + kUnits[unit];
}

}  // namespace bm
