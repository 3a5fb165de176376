/*
 * Turns key file text into groups of keys, picks the values that suit a reader's locale, and
 * splits command lines into words. Text goes from the bounded reader through parseKeyFile, which
 * decodes value escapes, into parseDesktopEntry, which requires the main group and copies out the
 * known keys. A command value is decoded twice: value escapes go first, while parsing, and quotes
 * later, when program() or execArguments splits it. Everything is rebuilt from the arguments and
 * the environment on each call, so no state is kept between calls.
 */
#include "platform/DesktopEntry.h"

#include <cstdlib>

#include "platform/BoundedFile.h"

namespace bm {
namespace {

// Strips '\r' too, so text with CRLF line ends parses the same as text with plain newlines.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Runs once, left to right, so a decoded backslash never starts another escape. In an Exec value
// the characters "\\$HOME" in quotes become "\$HOME" here, and splitWords then takes the second
// backslash away.
std::string unescapedValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        // An unknown escape keeps its backslash, so a later reader of the value, such as
        // splitWords, still sees it.
        out += '\\';
        out += value[i];
        break;
    }
  }
  return out;
}

bool isTrue(const std::optional<std::string>& value) {
  return value && (*value == "true" || *value == "1");
}

}  // namespace

std::optional<std::string> KeyFile::value(std::string_view group, std::string_view key) const {
  auto found = groups.find(std::string(group));
  if (found == groups.end()) return std::nullopt;
  auto entry = found->second.find(std::string(key));
  if (entry == found->second.end()) return std::nullopt;
  return entry->second;
}

std::optional<std::string> KeyFile::localisedValue(std::string_view group, std::string_view key,
                                                   std::string_view locale) const {
  // Suffixes come best first, so the first hit wins: for "de_AT" the keys tried are Name[de_AT],
  // Name[de] and then plain Name.
  for (const std::string& suffix : localeKeySuffixes(locale))
    if (std::optional<std::string> found = value(group, std::string(key) + "[" + suffix + "]")) return found;
  return value(group, key);
}

std::string messagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, and the next one is asked.
    if (!value || !*value) continue;
    const std::string locale = value;
    // The first variable with a value decides even when it is "C": LC_ALL=C with LANG=de_DE gives
    // "", not German.
    return locale == "C" || locale == "POSIX" ? std::string() : locale;
  }
  return {};
}

std::vector<std::string> localeKeySuffixes(std::string_view locale) {
  // The modifier is cut off first and the encoding second. "sr_RS.UTF-8@latin" leaves lang "sr",
  // country "RS" and modifier "latin", and yields sr_RS@latin, sr_RS, sr@latin, sr.
  const size_t at = locale.find('@');
  const std::string_view modifier = at == std::string_view::npos ? std::string_view() : locale.substr(at + 1);
  std::string_view name = locale.substr(0, at);
  name = name.substr(0, name.find('.'));
  const size_t underscore = name.find('_');
  const std::string_view lang = name.substr(0, underscore);
  const std::string_view country =
      underscore == std::string_view::npos ? std::string_view() : name.substr(underscore + 1);
  std::vector<std::string> suffixes;
  // No suffixes means localisedValue goes straight to the plain key.
  if (lang.empty() || lang == "C" || lang == "POSIX") return suffixes;
  auto add = [&](std::string_view withCountry, std::string_view withModifier) {
    std::string suffix(lang);
    if (!withCountry.empty()) suffix.append("_").append(withCountry);
    if (!withModifier.empty()) suffix.append("@").append(withModifier);
    suffixes.push_back(std::move(suffix));
  };
  if (!country.empty() && !modifier.empty()) add(country, modifier);
  if (!country.empty()) add(country, {});
  if (!modifier.empty()) add({}, modifier);
  add({}, {});
  return suffixes;
}

std::optional<KeyFile> parseKeyFile(std::string_view text) {
  KeyFile file;
  // Points into file.groups. Map nodes stay where they are when more groups are added, so the
  // pointer holds until the next group line replaces it.
  std::map<std::string, std::string>* current = nullptr;
  size_t at = 0;
  // The bound includes text.size(), so a last line without a newline is read as well. Empty text
  // gives one blank line and then fails for having no group.
  while (at <= text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = trimmed(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The size check refuses "[]", a group without a name.
      if (line.back() != ']' || line.size() < 3) return std::nullopt;
      // A repeated group keeps its first keys, as readers of the format do.
      current = &file.groups[std::string(line.substr(1, line.size() - 2))];
      continue;
    }
    const size_t equals = line.find('=');
    // One line without '=', with an empty key or ahead of the first group rejects the whole text,
    // wherever it stands.
    if (equals == std::string_view::npos || equals == 0 || !current) return std::nullopt;
    const std::string_view key = trimmed(line.substr(0, equals));
    // The blanks around the value go before its escapes are decoded, so a leading "\s" survives as
    // a real space. try_emplace keeps the first of two equal keys.
    current->try_emplace(std::string(key), unescapedValue(trimmed(line.substr(equals + 1))));
  }
  if (file.groups.empty()) return std::nullopt;
  return file;
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
  return parseDesktopEntry(text, messagesLocale());
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string_view locale) {
  std::optional<KeyFile> file = parseKeyFile(text);
  if (!file) return std::nullopt;
  constexpr std::string_view group = "Desktop Entry";
  if (!file->groups.count(std::string(group))) return std::nullopt;
  DesktopEntry entry;
  // A missing Type or Name becomes "" and does not fail the parse, while the optional fields below
  // keep a missing key apart from an empty one.
  entry.type = file->value(group, "Type").value_or("");
  entry.name = file->value(group, "Name").value_or("");
  entry.localisedName = file->localisedValue(group, "Name", locale).value_or(entry.name);
  entry.exec = file->value(group, "Exec");
  entry.tryExec = file->value(group, "TryExec");
  entry.icon = file->value(group, "Icon");
  entry.startupWMClass = file->value(group, "StartupWMClass");
  entry.appImageVersion = file->value(group, "X-AppImage-Version");
  entry.noDisplay = isTrue(file->value(group, "NoDisplay"));
  entry.hidden = isTrue(file->value(group, "Hidden"));
  return entry;
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& path) {
  const BoundedFile read = readBoundedFile(path, kConfigFileSizeLimit);
  return read.contents ? parseDesktopEntry(*read.contents) : std::nullopt;
}

std::optional<DesktopEntry> readDesktopEntryAt(int dirfd, const std::string& name) {
  const BoundedFile read = readBoundedFileAt(dirfd, name, kConfigFileSizeLimit);
  return read.contents ? parseDesktopEntry(*read.contents) : std::nullopt;
}

namespace {

// Words split at unquoted blanks, quotes removed: double quotes (with
// backslash escapes inside) and, when `singleQuotes`, single quotes and
// backslashes outside quotes as a shell takes them.
std::vector<std::string> splitWords(std::string_view text, bool singleQuotes) {
  std::vector<std::string> words;
  std::string current;
  // Kept apart from current.empty() so that a quoted empty string still counts as a word: a "" b
  // gives three words.
  bool inWord = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      // Inside double quotes a backslash makes the next character literal, whichever it is. Inside
      // single quotes it is an ordinary character.
      if (c == quote)
        quote = 0;
      else if (quote == '"' && c == '\\' && i + 1 < text.size())
        current += text[++i];
      else
        current += c;
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(current));
      current.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '"' || (singleQuotes && c == '\''))
      quote = c;
    else if (singleQuotes && c == '\\' && i + 1 < text.size())
      current += text[++i];
    else
      current += c;
  }
  // A quote left open runs to the end of the text, and what was gathered is still the last word.
  if (inWord) words.push_back(std::move(current));
  return words;
}

}  // namespace

std::vector<std::string> execArguments(std::string_view exec) {
  return splitWords(exec, false);
}

std::vector<std::string> recordedCommandWords(std::string_view command) {
  std::vector<std::string> words = splitWords(command, true);
  // A single word with a blank in it is taken as a command quoted whole: "'firefox %u'" first
  // gives one word, then "firefox" and "%u". "'/opt/x/app' %u" gives two words at once and is not
  // split again.
  if (words.size() == 1 && words[0].find_first_of(" \t") != std::string::npos) words = splitWords(words[0], true);
  return words;
}

std::optional<std::string> DesktopEntry::program() const {
  if (!exec) return std::nullopt;
  std::vector<std::string> arguments = execArguments(*exec);
  size_t first = 0;
  // "env NAME=value … program": the program env runs.
  if (!arguments.empty() && (arguments[0] == "env" || arguments[0] == "/usr/bin/env")) {
    // Skips the settings after env: for "env A=1 app %u" the index stops at 2, on "app". With
    // nothing after the settings it reaches the end, and there is no program.
    first = 1;
    while (first < arguments.size() && arguments[first].find('=') != std::string::npos) ++first;
  }
  if (first >= arguments.size() || arguments[first].empty()) return std::nullopt;
  return arguments[first];
}

}  // namespace bm
