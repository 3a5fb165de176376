#include "assistant/AnswerPlaces.h"

#include "fs/Protection.h"

namespace bm {
namespace {

bool opensPath(std::string_view text, size_t at) {
  if (at == 0) return true;
  const char before = text[at - 1];
  return before == ' ' || before == '\t' || before == '\n' || before == '\r' || before == '"' || before == '\'' ||
         before == '`' || before == '(' || before == '[' || before == '<' || before == '=' || before == ',';
}

bool endsPath(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '`' || c == ')' || c == ']' ||
         c == '>' || c == ',' || c == ';';
}

// The path's written form without the punctuation that ends its sentence.
std::string_view trimmed(std::string_view written) {
  while (!written.empty() &&
         (written.back() == '.' || written.back() == ':' || written.back() == '!' || written.back() == '?'))
    written.remove_suffix(1);
  return written;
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
  for (std::string_view part : parts) joined += "/" + std::string(part);
  return joined.empty() ? "/" : joined;
}

// The absolute form of a path written at `at`, or nothing when none starts there.
std::optional<std::string> placeAt(std::string_view text, size_t at, const std::string& home, size_t& length) {
  std::string_view rest = text.substr(at);
  std::string base;
  size_t skip = 0;
  for (std::string_view prefix : {"${HOME}", "$HOME", "~"}) {
    if (!rest.starts_with(prefix)) continue;
    const size_t after = prefix.size();
    const bool named = after < rest.size() && rest[after] != '/' && !endsPath(rest[after]) && rest[after] != '.';
    if (named && prefix != "~") return std::nullopt;  // $HOMEWORK is no place
    if (!named) {
      base = home;
      skip = after;
    }
    break;  // "~other/…": another user's home, outside this one
  }
  if (base.empty() && !rest.starts_with('/') && !rest.starts_with('~')) return std::nullopt;
  size_t end = skip;
  while (end < rest.size() && !endsPath(rest[end])) ++end;
  length = end;
  const std::string_view written = trimmed(rest.substr(skip, end - skip));
  if (base.empty() && written.size() < 2) return std::nullopt;  // a lone slash is no place
  return normalised(base + "/" + std::string(written));
}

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
  std::vector<std::string> places;
  for (size_t at = 0; at < text.size(); ++at) {
    if ((text[at] != '~' && text[at] != '$' && text[at] != '/') || !opensPath(text, at)) continue;
    size_t length = 0;
    if (std::optional<std::string> place = placeAt(text, at, home, length)) {
      places.push_back(std::move(*place));
      at += length;
    }
  }
  return places;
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
