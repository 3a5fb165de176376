#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

// A freedesktop key file (desktop entries, .flatpakref files): groups of
// "Key=Value" lines, localised keys ("Name[de]") kept as written. Comments are
// left out; the escapes \s \n \t \r \\ of values are decoded.
struct KeyFile {
  std::map<std::string, std::map<std::string, std::string>> groups;

  // The value of `key` in `group`; nothing when either is missing.
  std::optional<std::string> value(std::string_view group, std::string_view key) const;
  // The value of `key` for a reader of `locale` (as messagesLocale()): the
  // best localised key there is, else the key itself.
  std::optional<std::string> localisedValue(std::string_view group, std::string_view key,
                                            std::string_view locale) const;
  bool operator==(const KeyFile&) const = default;
};

// Nothing when the text is no key file at all (a line that is neither a
// group, a key, a comment nor blank before the first group; no group).
std::optional<KeyFile> parseKeyFile(std::string_view text);

// The language the user reads messages in, as the environment names it:
// $LC_ALL, else $LC_MESSAGES, else $LANG; "" for none, "C" and "POSIX".
std::string messagesLocale();
// The suffixes of the localised keys a reader of `locale`
// ("lang_COUNTRY.ENCODING@MODIFIER", any part but lang optional) takes, best
// first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang. The
// encoding plays no part.
std::vector<std::string> localeKeySuffixes(std::string_view locale);

// What Brindlemoor reads of a desktop entry's [Desktop Entry] group.
struct DesktopEntry {
  std::string type;           // Type
  std::string name;           // Name, as written: what the app's folders are named after
  std::string localisedName;  // Name in the reader's language, else Name: what the user is shown
  std::optional<std::string> exec;
  std::optional<std::string> tryExec;
  std::optional<std::string> icon;
  std::optional<std::string> startupWMClass;
  std::optional<std::string> appImageVersion;  // X-AppImage-Version
  bool noDisplay = false;
  bool hidden = false;

  // The program Exec runs: its first argument, unquoted (past "env" and its
  // settings); nothing when Exec is missing or empty.
  std::optional<std::string> program() const;
  bool operator==(const DesktopEntry&) const = default;
};

// Localised for a reader of `locale`; the one-argument form for the user's
// messagesLocale().
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string_view locale);
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);
// A desktop entry file read with the small-file limit, never through a final
// link; nothing when it is missing, unreadable or no desktop entry.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path);
std::optional<DesktopEntry> readDesktopEntryAt(int dirfd, const std::string& name);

// The arguments of an Exec value: split at unquoted blanks, double quotes
// removed with their escapes (\" \` \$ \\) decoded. Field codes (%u, %F)
// stay as they are.
std::vector<std::string> execArguments(std::string_view exec);

// The words of a command as the recently used list records it (GLib quotes
// it as a shell would: "'firefox %u'" or "'/opt/x/app' %u"): split at
// unquoted blanks with single and double quotes removed; a command quoted
// whole is split again.
std::vector<std::string> recordedCommandWords(std::string_view command);

}  // namespace bm
