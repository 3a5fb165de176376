/*
 * Checks formatByteCount at the sizes where its text changes shape, and under a locale that writes
 * a decimal comma.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "base/ByteFormat.h"

namespace bm {
namespace {

struct ByteCase {
  uint64_t bytes;
  const char* text;
};

TEST(ByteFormat, WritesTheBoundaryFigures) {
  // The decimal is kept or dropped before rounding: 102349 bytes are 99.95 KB, still below 100, so
  // they read 100.0 KB, while 102400 read 100 KB. From 100 up the fraction is cut off, so 1048575
  // bytes read 1023 KB and not 1024 KB. TB is the last unit, so its figure may pass 1023.
  const ByteCase cases[] = {
      {0, "0 B"},
      {1, "1 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1126, "1.1 KB"},
      {1280, "1.2 KB"},
      {1536, "1.5 KB"},
      {1792, "1.8 KB"},
      {10188, "9.9 KB"},
      {10189, "10.0 KB"},
      {10240, "10.0 KB"},
      {102400 - 52, "99.9 KB"},
      {102400 - 51, "100.0 KB"},
      {102400, "100 KB"},
      {1048575, "1023 KB"},
      {1048576, "1.0 MB"},
      {104857600, "100 MB"},
      {1073741823, "1023 MB"},
      {1073741824, "1.0 GB"},
      {500000000000ull, "465 GB"},
      {1000000000000ull, "931 GB"},
      {1099511627776ull, "1.0 TB"},
      {100ull * 1099511627776ull, "100 TB"},
      {1125899906842624ull, "1024 TB"},
      {18446744073709551615ull, "16777216 TB"},
  };
  for (const ByteCase& c : cases) EXPECT_EQ(formatByteCount(c.bytes), c.text) << c.bytes;
}

TEST(ByteFormat, KeepsTheDecimalPointInACommaLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because a later setlocale call may overwrite the text behind the pointer.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no comma locale installed";
  EXPECT_EQ(formatByteCount(1280), "1.2 KB");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace bm
