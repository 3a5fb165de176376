#include "assistant/IntelligenceGuard.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "assistant/AssistantText.h"
#include "platform/Unicode.h"

namespace bm::IntelligenceGuard {
namespace {

// Group 1: the number; group 2: the unit, which must not run on into a word.
constexpr const char* kPattern =
    R"((\d++(?:,\d{3}(?!\d))*+(?:[.,]\d++)?)\h*+)"
    R"(((?:[kmgt]i?b(?:ytes?|s)?|(?:kilo|mega|giga|tera|kibi|mebi|gibi|tebi)bytes?|bytes?|(?-i:B))(?![\p{L}\p{N}])))";

struct Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

const pcre2_code* pattern() {
  static const Code compiled = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code made;
    made.code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
                      PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (made.code != nullptr) pcre2_jit_compile(made.code, PCRE2_JIT_COMPLETE);
    return made;
  }();
  return compiled.code;
}

double unitBytes(std::string_view written) {
  // The pattern only lets units in that begin with an ASCII letter.
  const char first = written.empty() ? 'b' : static_cast<char>(written[0] | 0x20);
  switch (first) {
    case 'k':
      return 1024.0;
    case 'm':
      return 1048576.0;
    case 'g':
      return 1073741824.0;
    case 't':
      return 1099511627776.0;
    case 'b':
      return 1;
  }
  return 0;
}

// The number with its digits (of any script) read as ASCII: a comma before
// exactly three digits (then the end, a comma or a point) groups thousands
// and is dropped; any other comma is the decimal point.
std::optional<double> numberValue(std::string_view written) {
  constexpr size_t kLongest = 64;  // a longer run of digits is no size
  // Each code point as a digit's value (0-9) or as its mark (',' or '.').
  int32_t points[kLongest];
  size_t count = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(written.data());
  const auto length = static_cast<int32_t>(written.size());
  int32_t at = 0;
  while (at < length) {
    if (count == kLongest) return std::nullopt;
    UChar32 c;
    if (bytes[at] < 0x80) {
      c = bytes[at++];
    } else {
      U8_NEXT(bytes, at, length, c);
    }
    if (c == ',' || c == '.') {
      points[count++] = c;
      continue;
    }
    const int32_t digit = c >= '0' && c <= '9' ? c - '0' : (c >= 0 ? u_charDigitValue(c) : -1);
    if (digit < 0 || digit > 9) return std::nullopt;
    points[count++] = digit;
  }
  char ascii[kLongest];
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t p = points[i];
    if (p <= 9) {
      ascii[used++] = static_cast<char>('0' + p);
      continue;
    }
    size_t digits = 0;
    while (i + 1 + digits < count && points[i + 1 + digits] <= 9) ++digits;
    if (p == '.' || digits != 3) ascii[used++] = '.';
  }
  double value = 0;
  auto [end, error] = std::from_chars(ascii, ascii + used, value);
  if (error != std::errc() || end != ascii + used || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct MatchData {
  pcre2_match_data* data;
  explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data); }
};

// Calls `found(whole, bytes, unit)` for each figure of the text, in order.
template <typename Found>
void scanFigures(std::string_view text, Found found) {
  const pcre2_code* code = pattern();
  if (code == nullptr) return;
  MatchData match(code);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  PCRE2_SIZE start = 0;
  while (start <= text.size()) {
    if (pcre2_match(code, subject, text.size(), start, 0, match.data, nullptr) < 3) break;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.data);
    auto value = numberValue(text.substr(ovector[2], ovector[3] - ovector[2]));
    const double unit = unitBytes(text.substr(ovector[4], ovector[5] - ovector[4]));
    if (value && unit > 0) found(text.substr(ovector[0], ovector[1] - ovector[0]), *value * unit, unit);
    start = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
  }
}

}  // namespace

std::vector<Figure> figures(std::string_view text) {
  std::vector<Figure> found;
  scanFigures(text, [&](std::string_view whole, double bytes, double unit) {
    found.push_back({std::string(whole), bytes, unit});
  });
  return found;
}

std::vector<std::string> unmatchedFigures(std::string_view answer, std::string_view facts) {
  std::vector<std::string> unmatched;
  std::vector<double> measured;
  bool factsRead = false;  // only an answer with figures needs the facts' figures
  scanFigures(answer, [&](std::string_view whole, double bytes, double unit) {
    if (!factsRead) scanFigures(facts, [&](std::string_view, double m, double) { measured.push_back(m); });
    factsRead = true;
    for (double m : measured)
      if (std::fabs(m - bytes) <= std::max(0.02 * m, 0.051 * unit)) return;
    unmatched.emplace_back(whole);
  });
  return unmatched;
}

}  // namespace bm::IntelligenceGuard
