#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <string>

#include "platform/DateText.h"

namespace bm::test {

// The locale ("en_US") and time zone ("UTC") the date and number texts of
// the test program use from now on, whatever the machine's.
inline void setLocale(const std::string& locale, const std::string& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(locale.c_str()), status);
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
  dateText::localeChanged();
}

}  // namespace bm::test
