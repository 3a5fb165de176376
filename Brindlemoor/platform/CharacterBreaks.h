#pragma once

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace bm {

// The thread's grapheme-cluster iterator (root locale), or null when ICU
// cannot make one. Creating one costs far more than using it, and an
// instance must not be shared between threads.
inline icu::BreakIterator* characterBreaks() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return iterator.get();
}

// Runs `use` with the thread's iterator set to the UTF-8 `text`; false
// (and `use` not run) when ICU fails. Offsets are byte offsets.
template <typename Use>
bool withCharacterBreaks(std::string_view text, Use use) {
  icu::BreakIterator* breaks = characterBreaks();
  if (breaks == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_SUCCESS(status)) breaks->setText(utext, status);
  if (U_SUCCESS(status)) use(*breaks);
  utext_close(utext);
  return U_SUCCESS(status);
}

}  // namespace bm
