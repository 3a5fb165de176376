/*
 * Formats through ICU with one status shared by both steps, so a failure in either is caught by a
 * single check and the count comes back as ungrouped digits, 12000 as "12000".
 */
#include "vault/FormatCompactCount.h"

#include <unicode/numberformatter.h>

namespace bm {

std::string formatCompactCount(int64_t count) {
  using namespace icu::number;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale("en_US");
  LocalizedNumberFormatter formatter = count <= 9999
                                           ? NumberFormatter::withLocale(locale)
                                           : NumberFormatter::withLocale(locale).notation(Notation::compactShort());
  icu::UnicodeString text = formatter.formatInt(count, status).toString(status);
  if (U_FAILURE(status)) return std::to_string(count);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace bm
