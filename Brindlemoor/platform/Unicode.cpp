/*
 * Checks, folds, splits and orders UTF-8 text, leaving Unicode rules to ICU. Text passes through
 * as bytes: a decoder walk validates it, repairs it or cuts it into words, and conversion to ICU's
 * strings happens just for composition and for lower-casing beyond ASCII. The comparison fold
 * chains the two, composing first. Functions keep no state between calls except the display
 * ordering, which shares one lazily made collator behind a mutex.
 */
#include "platform/Unicode.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>
#include <mutex>

namespace bm {
namespace {

// Works byte by byte: the bytes of a multi-byte sequence lie outside 'A' to 'Z', so they pass
// through unchanged, valid or not.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// U8_NEXT yields a negative code point for an ill-formed sequence; rejecting it here makes stray
// bytes separate words.
bool isRunLetter(UChar32 c) {
  return c >= 0 && u_isalpha(c);
}

// Takes all three number categories, so "²" and "Ⅳ" belong to a word as "2" does.
bool isRunLetterOrNumber(UChar32 c) {
  if (c < 0) return false;
  if (u_isalpha(c)) return true;
  const int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Splits UTF-8 text into the runs of code points that `keep` accepts.
template <typename Keep>
std::vector<std::string_view> runsOf(std::string_view text, Keep keep) {
  // The views point into the storage of `text`, which must outlive the result.
  std::vector<std::string_view> result;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t at = 0;
  int32_t start = -1;
  while (at < length) {
    // U8_NEXT moves `at` past the code point, so its first byte is kept as the exclusive end of a
    // run. With letters accepted, "a1b" meets '1' at `before` = 1 and pushes substr(0, 1), "a".
    int32_t before = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    if (keep(c)) {
      if (start < 0) start = before;
    } else if (start >= 0) {
      result.push_back(text.substr(start, before - start));
      start = -1;
    }
  }
  // A run that reaches the end of the text has met no separator to close it.
  if (start >= 0) result.push_back(text.substr(start));
  return result;
}

}  // namespace

// The result views `buffer` or `heap`, so it holds until that one is written again or goes away.
// Text of exactly the buffer's size still fits; no terminating zero is written.
std::string_view asciiLowered(std::string_view text, std::span<char> buffer, std::string& heap) {
  char* out = buffer.data();
  if (text.size() > buffer.size()) {
    heap.resize(text.size());
    out = heap.data();
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  return std::string_view(out, text.size());
}

std::vector<std::string_view> textWords(std::string_view text, bool digitsInWords) {
  return digitsInWords ? runsOf(text, isRunLetterOrNumber) : runsOf(text, isRunLetter);
}

bool isValidUtf8(std::string_view text) {
  int32_t at = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  while (at < length) {
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string utf8WithReplacement(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int32_t at = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  while (at < length) {
    const int32_t start = at;
    UChar32 c;
    // Advances by at least one byte even on ill-formed input, so the loop ends. "a", 0xFF, "b"
    // comes out as "a", U+FFFD, "b".
    U8_NEXT(bytes, at, length, c);
    if (c < 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
  }
  return out;
}

bool containsNonASCII(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return true;
  return false;
}

std::string precomposed(std::string_view text) {
  // Validity has to be checked before the conversion: fromUTF8 puts U+FFFD in place of bad
  // sequences, which would make differing invalid names equal.
  if (!containsNonASCII(text) || !isValidUtf8(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString result = nfc->normalize(source, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  result.toUTF8String(out);
  return out;
}

std::string lowercased(std::string_view text) {
  if (!containsNonASCII(text) || !isValidUtf8(text)) return asciiLower(text);
  icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the user's language; Turkish rules would turn
  // "I" into "ı".
  source.toLower(icu::Locale::getRoot());
  std::string out;
  source.toUTF8String(out);
  return out;
}

// "É" as one code point and as "E" with a combining accent both end as the single code point "é".
std::string foldedForComparison(std::string_view text) {
  if (!containsNonASCII(text)) return asciiLower(text);
  return lowercased(precomposed(text));
}

int compareForDisplay(std::string_view a, std::string_view b) {
  static std::once_flag once;
  static std::unique_ptr<icu::Collator> collator;
  static std::mutex mutex;  // Collator::compare is not documented as thread-safe on one instance
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    // This runs once and is not tried again: without a collator, names are ordered by their bytes
    // from then on.
    if (U_FAILURE(status)) {
      collator.reset();
      return;
    }
    // Secondary strength tells accents apart but not case. "File2" and "file2" tie here, and the
    // byte comparison below puts "File2" first ('F' is 0x46, 'f' 0x66).
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  });
  int result = 0;
  if (collator) {
    UErrorCode status = U_ZERO_ERROR;
    std::lock_guard lock(mutex);
    result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) result = 0;
  }
  if (result != 0) return result;
  int bytes = a.compare(b);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

}  // namespace bm
