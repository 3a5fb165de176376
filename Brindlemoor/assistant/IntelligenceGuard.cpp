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
    R"((\d+(?:,\d{3}(?!\d))*(?:[.,]\d+)?)\h*)"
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
  const std::string unit = lowercased(written);
  const char first = unit.empty() ? 'b' : unit[0];
  if (unit == "b" || unit.starts_with("byte")) return 1;
  switch (first) {
    case 'k':
      return 1024.0;
    case 'm':
      return 1048576.0;
    case 'g':
      return 1073741824.0;
    case 't':
      return 1099511627776.0;
  }
  return 0;
}

// The number with its digits (of any script) as ASCII, commas before three
// digits dropped and any other comma read as the decimal point.
std::optional<double> numberValue(std::string_view written) {
  std::string ascii;
  const auto* bytes = reinterpret_cast<const uint8_t*>(written.data());
  const auto length = static_cast<int32_t>(written.size());
  int32_t at = 0;
  std::vector<UChar32> points;
  while (at < length) {
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    points.push_back(c);
  }
  for (size_t i = 0; i < points.size(); ++i) {
    const UChar32 c = points[i];
    if (c == ',') {
      size_t digits = 0;
      while (i + 1 + digits < points.size() && points[i + 1 + digits] >= 0 && u_isdigit(points[i + 1 + digits]))
        ++digits;
      const bool grouping = digits == 3 && (i + 4 == points.size() || points[i + 4] == ',' || points[i + 4] == '.');
      if (!grouping) ascii.push_back('.');
      continue;
    }
    if (c == '.') {
      ascii.push_back('.');
      continue;
    }
    const int32_t digit = c >= 0 ? u_charDigitValue(c) : -1;
    if (digit < 0 || digit > 9) return std::nullopt;
    ascii.push_back(static_cast<char>('0' + digit));
  }
  double value = 0;
  auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct MatchData {
  pcre2_match_data* data;
  explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data); }
};

}  // namespace

std::vector<Figure> figures(std::string_view text) {
  std::vector<Figure> found;
  const pcre2_code* code = pattern();
  if (code == nullptr) return found;
  MatchData match(code);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  PCRE2_SIZE start = 0;
  while (start <= text.size()) {
    int rc = pcre2_match(code, subject, text.size(), start, 0, match.data, nullptr);
    if (rc < 3) break;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.data);
    std::string_view whole = text.substr(ovector[0], ovector[1] - ovector[0]);
    std::string_view number = text.substr(ovector[2], ovector[3] - ovector[2]);
    std::string_view unit = text.substr(ovector[4], ovector[5] - ovector[4]);
    auto value = numberValue(number);
    const double bytes = unitBytes(unit);
    if (value && bytes > 0) found.push_back({std::string(whole), *value * bytes, bytes});
    start = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
  }
  return found;
}

std::vector<std::string> unmatchedFigures(std::string_view answer, std::string_view facts) {
  const std::vector<Figure> measured = figures(facts);
  std::vector<std::string> unmatched;
  for (const Figure& stated : figures(answer)) {
    bool matched = false;
    for (const Figure& m : measured) {
      if (std::fabs(m.bytes - stated.bytes) <= std::max(0.02 * m.bytes, 0.051 * stated.unit)) {
        matched = true;
        break;
      }
    }
    if (!matched) unmatched.push_back(stated.text);
  }
  return unmatched;
}

}  // namespace bm::IntelligenceGuard
