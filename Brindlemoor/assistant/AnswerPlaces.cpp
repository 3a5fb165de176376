#include "assistant/AnswerPlaces.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "fs/Protection.h"

namespace bm {
namespace {

// A file address inside a file address inside …: deeper nesting is read no further.
constexpr int kNestingLimit = 4;
// Readings judged per written place; the text after them is still read for places of its own.
constexpr size_t kReadingsPerPlace = 64;

UChar32 codePointAt(std::string_view text, size_t at, size_t& next) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  auto i = static_cast<int32_t>(at);
  UChar32 c;
  U8_NEXT(bytes, i, static_cast<int32_t>(text.size()), c);
  next = static_cast<size_t>(i);
  return c;
}

UChar32 codePointBefore(std::string_view text, size_t at) {
  if (at == 0) return U_SENTINEL;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  auto i = static_cast<int32_t>(at);
  UChar32 c;
  U8_PREV(bytes, 0, i, c);
  return c;
}

bool isAsciiLetter(UChar32 c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(UChar32 c) {
  return c >= '0' && c <= '9';
}

// Letters, digits and marks of any script: what words are made of.
bool isWordCharacter(UChar32 c) {
  if (c < 0) return false;
  if (u_isalnum(c)) return true;
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK ||
         type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// What a written name is made of; any other character may be markup or
// punctuation around the path, or part of an odd name, so both readings count.
bool isNameCharacter(UChar32 c) {
  return isWordCharacter(c) || c == '/' || c == '.' || c == '_' || c == '-';
}

bool endsWord(UChar32 c) {
  return c >= 0 && (c < 0x20 || c == 0x7f || u_isUWhiteSpace(c));
}

// The characters an address of a web page is written with (RFC 3986).
bool isUrlCharacter(char c) {
  return isAsciiLetter(c) || isAsciiDigit(c) ||
         std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The text as a reader sees it: compatibility forms folded ("～／" reads
// "~/") and invisible characters (zero-width spaces, soft hyphens) gone.
std::string asRead(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString normal = nfkc->normalize(unicode, status);
    if (U_SUCCESS(status)) unicode = normal;
  }
  std::string utf8;
  unicode.toUTF8String(utf8);
  std::string shown;
  shown.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    size_t next = 0;
    const UChar32 c = codePointAt(utf8, at, next);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) shown.append(utf8, at, next - at);
    at = next;
  }
  return shown;
}

// "/a/./b/../c" → "/a/c"; ".." above the root stays at the root.
std::string normalised(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string joined;
  for (std::string_view part : parts) joined.append("/").append(part);
  return joined.empty() ? "/" : joined;
}

// Without the points, dashes, underscores and other signs that end it
// ("~/.ssh.", "_~/.ssh_", "(~/.ssh),").
std::string_view withoutTrailingPunctuation(std::string_view written) {
  while (!written.empty()) {
    const UChar32 last = codePointBefore(written, written.size());
    if (last == '/' || (isWordCharacter(last) && last != '_')) break;
    written.remove_suffix(last < 0 ? 1 : U8_LENGTH(last));
  }
  return written;
}

class PlaceReader {
 public:
  explicit PlaceReader(const std::string& home) : home_(home) {}

  std::vector<std::string> take() { return std::move(places_); }

  void read(std::string_view text, int nesting) {
    size_t webAddressEnd = 0;
    for (size_t at = 0; at < text.size();) {
      const bool inWebAddress = at < webAddressEnd;
      size_t next = 0;
      const UChar32 c = codePointAt(text, at, next);
      const UChar32 before = codePointBefore(text, at);
      const std::string_view rest = text.substr(at);
      if (!inWebAddress && isAsciiLetter(c) && !isWordCharacter(before) && before != '.' && before != '+' &&
          before != '-') {
        size_t schemeEnd = at;
        while (schemeEnd < text.size() && (isAsciiLetter(text[schemeEnd]) || isAsciiDigit(text[schemeEnd]) ||
                                           text[schemeEnd] == '+' || text[schemeEnd] == '.' || text[schemeEnd] == '-'))
          ++schemeEnd;
        const std::string_view afterScheme = text.substr(schemeEnd);
        const bool fileScheme = startsWithIgnoringCase(rest, "file:") && schemeEnd == at + 4;
        // A file address, or any address without a host, names a place on this machine.
        if ((fileScheme && afterScheme.starts_with(':')) || afterScheme.starts_with(":///")) {
          next = readFileAddress(text, schemeEnd + 1, nesting);
          at = next;
          continue;
        }
        if (afterScheme.starts_with("://")) {
          webAddressEnd = schemeEnd + 3;
          while (webAddressEnd < text.size() && isUrlCharacter(text[webAddressEnd])) ++webAddressEnd;
          at = schemeEnd + 3;
          continue;
        }
      }
      if (c == '$' || c == '%') {
        for (std::string_view variable : {"${HOME}", "$HOME", "%HOME%"}) {
          const bool named = variable == "%HOME%" ? startsWithIgnoringCase(rest, "%home%") : rest.starts_with(variable);
          if (!named) continue;
          const size_t after = at + variable.size();
          if (variable == "$HOME" && after < text.size() &&
              (isAsciiLetter(text[after]) || isAsciiDigit(text[after]) || text[after] == '_'))
            break;  // $HOMEWORK is another variable
          next = readPlace(text, home_, at, after);
          break;
        }
      } else if (c == '~' && !(inWebAddress && before == '/')) {
        next = readTilde(text, at, before);
      } else if (c == '/' && !inWebAddress && !isWordCharacter(before)) {
        next = readPlace(text, "", at, at);
      }
      at = std::max(next, at + 1);
    }
  }

 private:
  size_t readTilde(std::string_view text, size_t at, UChar32 before) {
    const size_t after = at + 1;
    const char following = after < text.size() ? text[after] : '\0';
    if (following == '/') return readPlace(text, home_, at, after);
    if (isNameCharacter(before) || isAsciiDigit(following)) return after;  // "notes.txt~", "~5 GB"
    size_t digit = after;
    while (digit < text.size() && text[digit] == ' ') ++digit;
    if (digit > after && digit < text.size() && isAsciiDigit(text[digit])) return after;  // "~ 5 GB"
    if (following == '.') return readPlace(text, home_ + "/", at, after);
    size_t next = 0;
    if (after < text.size() && isWordCharacter(codePointAt(text, after, next))) {
      return readPlace(text, "/~", at, after);  // another user's home
    }
    add(home_);
    return after;
  }

  // The file address whose text after the scheme's colon starts at `at`;
  // gives where reading goes on.
  size_t readFileAddress(std::string_view text, size_t at, int nesting) {
    size_t end = at;
    while (end < text.size()) {
      size_t next = 0;
      if (endsWord(codePointAt(text, end, next))) break;
      end = next;
    }
    if (nesting >= kNestingLimit) {
      add("/");  // refused: too deep to read
      return end;
    }
    const std::string decoded = percentDecoded(text.substr(at, end - at));
    read(decoded, nesting + 1);
    // "file://host/path": the path, as a reader on this machine might take it.
    if (decoded.starts_with("//")) {
      const size_t slash = decoded.find('/', 2);
      if (slash != std::string::npos) read(std::string_view(decoded).substr(slash), nesting + 1);
    }
    return end;
  }

  // A place written from `start` on, read as `base` followed by the text
  // from `at`; gives where reading goes on (past the first reading, so places
  // glued after it are read too).
  size_t readPlace(std::string_view text, const std::string& base, size_t start, size_t at) {
    size_t end = at;
    while (end < text.size()) {
      size_t next = 0;
      if (endsWord(codePointAt(text, end, next))) break;
      end = next;
    }
    const std::string_view written = text.substr(at, end - at);
    const bool opensEmphasis = start > 0 && (text[start - 1] == '*' || text[start - 1] == '_');
    size_t firstCut = written.size();
    size_t readings = 0;
    for (size_t p = 0; p <= written.size() && readings < kReadingsPerPlace;) {
      size_t next = p + 1;
      const UChar32 c = p < written.size() ? codePointAt(written, p, next) : U_SENTINEL;
      if (p < written.size() && isNameCharacter(c)) {
        p = next;
        continue;
      }
      firstCut = std::min(firstCut, p);
      ++readings;
      addReading(base, withoutTrailingPunctuation(written.substr(0, p)));
      if (p < written.size() && isPattern(written, p, c, opensEmphasis)) {
        // A pattern reaches everything in the folder it stands in.
        const size_t slash = written.rfind('/', p);
        add(normalised(
            base + std::string(slash == std::string_view::npos ? std::string_view() : written.substr(0, slash + 1))));
      }
      p = next;
    }
    return at + std::max<size_t>(firstCut, 1);
  }

  static bool isPattern(std::string_view written, size_t p, UChar32 c, bool opensEmphasis) {
    if (c == '[' || c == '{') return true;
    const char following = p + 1 < written.size() ? written[p + 1] : '\0';
    if (c == '?') return following == '/' || isNameCharacter(static_cast<unsigned char>(following));
    if (c != '*') return false;
    size_t stars = p;
    while (stars < written.size() && written[stars] == '*') ++stars;
    const bool closesEmphasis =
        opensEmphasis && p > 0 && written[p - 1] != '/' &&
        (stars == written.size() || !isNameCharacter(static_cast<unsigned char>(written[stars])));
    return !closesEmphasis;
  }

  void addReading(const std::string& base, std::string_view written) {
    if (base.empty() && written.find_first_not_of('/') == std::string_view::npos) return;  // a lone slash
    add(normalised(base + std::string(written)));
    if (written.find('%') != std::string_view::npos) add(normalised(base + percentDecoded(written)));
  }

  void add(std::string place) {
    if (std::find(places_.begin(), places_.end(), place) == places_.end()) places_.push_back(std::move(place));
  }

  const std::string& home_;
  std::vector<std::string> places_;
};

// Sentences end at ". ", "! ", "? " or a line break; a point inside a path
// ("~/.cache") is followed by no space and ends nothing.
std::vector<std::string_view> sentences(std::string_view text) {
  std::vector<std::string_view> found;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool lineBreak = c == '\n';
    const bool stop = (c == '.' || c == '!' || c == '?') && (i + 1 == text.size() || text[i + 1] == ' ');
    if (!lineBreak && !stop) continue;
    found.push_back(text.substr(start, i + 1 - start));
    start = i + 1;
  }
  if (start < text.size()) found.push_back(text.substr(start));
  return found;
}

bool refused(const std::string& place, const std::string& home, const Protection& protection) {
  const std::string root = normalised(home);
  if (place.size() <= root.size() || !place.starts_with(root) || place[root.size()] != '/') return true;
  return !protection.allows(place, ProtectionUse::assistant);
}

}  // namespace

std::vector<std::string> namedPlaces(std::string_view text, const std::string& home) {
  PlaceReader reader(home);
  reader.read(asRead(text), 0);
  return reader.take();
}

AnswerPlaces withoutRefusedPlaces(std::string_view text, const std::string& home, const Protection& protection) {
  AnswerPlaces result;
  for (std::string_view sentence : sentences(text)) {
    bool namesRefused = false;
    for (const std::string& place : namedPlaces(sentence, home))
      namesRefused = namesRefused || refused(place, home, protection);
    if (namesRefused) {
      result.leftOut = true;
      continue;
    }
    result.kept += sentence;
  }
  // What was left out may leave a space or a break at either end.
  const size_t first = result.kept.find_first_not_of(" \n");
  result.kept = first == std::string::npos ? std::string() : result.kept.substr(first);
  while (!result.kept.empty() && (result.kept.back() == ' ' || result.kept.back() == '\n')) result.kept.pop_back();
  return result;
}

}  // namespace bm
