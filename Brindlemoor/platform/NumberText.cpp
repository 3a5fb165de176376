/*
 * Turns counts into text, either with fixed comma grouping or through ICU's compact notation,
 * falling back to the grouping when ICU reports an error.
 */
#include "platform/NumberText.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace bm::numberText {

std::string grouped(int64_t count) {
  const bool negative = count < 0;
  // The magnitude as unsigned, so the smallest value does not overflow.
  uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when a multiple of three digits remains: for 12345 that is at i
    // = 2, giving 12,345.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string compact(int64_t count) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
                                      .notation(icu::number::Notation::compactShort())
                                      .formatInt(count, status)
                                      .toString(status);
  if (U_FAILURE(status)) return grouped(count);
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace bm::numberText
