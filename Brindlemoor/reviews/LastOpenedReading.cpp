/*
 * Finds out when a file was last opened, from the desktop's recently used list and from an
 * extended attribute on the file itself. The list is scanned as plain text, tag by tag, without an
 * XML parser, into a map from local path to newest date. DesktopLastOpenedReader holds that map
 * from its construction on and reads the attribute afresh for each path asked about. Entries that
 * are damaged or not local are passed over, so one bad bookmark does not cost the rest of the
 * list.
 */
#include "reviews/LastOpenedReading.h"

#include <sys/xattr.h>

#include <cstring>
#include <sstream>

#include "platform/BoundedFile.h"
#include "platform/HexDigits.h"
#include "platform/HomePaths.h"
#include "platform/Logging.h"

namespace bm {
namespace {

constexpr size_t kLargestList = 64 * 1024 * 1024;

// The local path of a file URI, percent-decoded; nothing for anything else.
std::optional<std::string> localPath(const std::string& uri) {
  if (uri.rfind("file://", 0) != 0) return std::nullopt;
  size_t start = 7;
  if (start < uri.size() && uri[start] != '/') {  // file://host/path
    start = uri.find('/', start);
    if (start == std::string::npos) return std::nullopt;
  }
  const std::string path = percentDecoded(std::string_view(uri).substr(start));
  // A path holding a NUL would be cut short there by the system calls that take C strings.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

// The value of `name="..."` inside one tag's text.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  size_t at = 0;
  while ((at = tag.find(name, at)) != std::string_view::npos) {
    // Whitespace must come before the name, so that a search for "modified" does not stop at the
    // end of a longer attribute name such as "last-modified".
    const bool boundary =
        at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' || tag[at - 1] == '\r');
    size_t p = at + name.size();
    if (boundary && p + 1 < tag.size() && tag[p] == '=' && (tag[p + 1] == '"' || tag[p + 1] == '\'')) {
      const char quote = tag[p + 1];
      const size_t end = tag.find(quote, p + 2);
      if (end == std::string_view::npos) return std::nullopt;
      return xmlUnescaped(tag.substr(p + 2, end - p - 2));
    }
    // Not the attribute itself, so the search goes on behind this occurrence.
    at = p;
  }
  return std::nullopt;
}

void takeLater(std::optional<Date>& newest, const std::optional<std::string>& text) {
  // A missing or unparseable date leaves `newest` as it was, so callers can pass an attribute on
  // without checking it.
  if (!text) return;
  std::optional<Date> date = Date::parseIso8601(*text);
  if (date && (!newest || *date > *newest)) newest = date;
}

}  // namespace

std::string xmlUnescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const size_t end = text.find(';', i);
    // No ";" follows, so this "&" cannot start an entity and is kept as it stands.
    if (end == std::string_view::npos) {
      out += text[i];
      continue;
    }
    const std::string_view entity = text.substr(i + 1, end - i - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      const long code = std::strtol(std::string(entity.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
      if (code > 0 && code < 0x80) out += static_cast<char>(code);
    } else {
      // An unknown entity is copied whole, with its "&" and ";".
      out.append(text.substr(i, end - i + 1));
    }
    i = end;
  }
  return out;
}

RecentlyUsedList parseRecentlyUsedList(std::string_view xbel) {
  RecentlyUsedList list;
  // Set even for a list without bookmarks, which tells an empty list from one that could not be
  // read.
  list.present = true;
  size_t at = 0;
  while ((at = xbel.find("<bookmark", at)) != std::string_view::npos) {
    const size_t nameEnd = at + 9;
    if (nameEnd >= xbel.size() ||
        (xbel[nameEnd] != ' ' && xbel[nameEnd] != '\t' && xbel[nameEnd] != '\n' && xbel[nameEnd] != '\r')) {
      at = nameEnd;  // <bookmark:applications> and the like
      continue;
    }
    const size_t tagEnd = xbel.find('>', at);
    if (tagEnd == std::string_view::npos) break;
    const std::string_view tag = xbel.substr(at, tagEnd - at);
    size_t close = xbel.find("</bookmark>", tagEnd);
    // A self-closing bookmark has no body. Without this test it would take the body of the next
    // bookmark, up to that one's end tag, as its own.
    if (close == std::string_view::npos || (tagEnd > 0 && xbel[tagEnd - 1] == '/')) close = tagEnd;
    const std::string_view body = xbel.substr(tagEnd, close - tagEnd);
    // Moves on before the checks below, so each `continue` resumes after this bookmark and not at
    // it again.
    at = close;

    const std::optional<std::string> href = attribute(tag, "href");
    if (!href) continue;
    const std::optional<std::string> path = localPath(*href);
    if (!path) continue;
    std::optional<Date> newest;
    for (const char* name : {"added", "modified", "visited"}) takeLater(newest, attribute(tag, name));
    // The trailing space in the search text keeps the enclosing <bookmark:applications> tag from
    // matching.
    for (size_t app = 0; (app = body.find("<bookmark:application ", app)) != std::string_view::npos;) {
      const size_t appEnd = body.find('>', app);
      if (appEnd == std::string_view::npos) break;
      const std::string_view appTag = body.substr(app, appEnd - app);
      std::optional<Date> used;
      takeLater(used, attribute(appTag, "modified"));
      takeLater(newest, attribute(appTag, "modified"));
      if (std::optional<std::string> exec = attribute(appTag, "exec"); exec && used) {
        // try_emplace leaves an existing date alone, so a command seen under several files needs
        // the comparison to end up with its newest date.
        auto [it, added] = list.applications.try_emplace(*exec, *used);
        if (!added && *used > it->second) it->second = *used;
      }
      app = appEnd;
    }
    // Without one readable date the entry says nothing about use and is left out.
    if (!newest) continue;
    auto [it, added] = list.files.try_emplace(*path, *newest);
    if (!added && *newest > it->second) it->second = *newest;
  }
  return list;
}

std::unordered_map<std::string, Date> parseRecentlyUsed(std::string_view xbel) {
  return parseRecentlyUsedList(xbel).files;
}

RecentlyUsedList loadRecentlyUsedList(const HomePaths& paths) {
  const std::string path = paths.xdgDataHome() + "/recently-used.xbel";
  const BoundedFile read = readBoundedFile(path, kLargestList);
  if (read.unreadable) logLine("LastOpened", "Ignoring " + path + ": " + read.problem);
  // The default result has `present` false and both maps empty.
  if (!read.contents) return {};
  return parseRecentlyUsedList(*read.contents);
}

std::unordered_map<std::string, Date> loadRecentlyUsed(const HomePaths& paths) {
  return loadRecentlyUsedList(paths).files;
}

std::optional<Date> lastUsedAttributeDate(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  unsigned char value[16];
  // A longer value does not fit the buffer and makes the call fail with -1, so this one test
  // rejects missing, shorter and longer values alike.
  if (::lgetxattr(path.c_str(), "user.com.apple.lastuseddate#PS", value, sizeof value) != 16) return std::nullopt;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  std::memcpy(&seconds, value, 8);
  std::memcpy(&nanoseconds, value + 8, 8);
  if (seconds <= 0) return std::nullopt;
  // 100 seconds and 500,000,000 nanoseconds give 100.5.
  return Date::fromSeconds(static_cast<double>(nanoseconds) / 1e9 + static_cast<double>(seconds));
}

// Leaves `indexed` false and `dateAdded` empty, so for a path without an opening date
// LargeOldFinder::run decides by the mount whether the access time counts.
LastOpenedRecord DesktopLastOpenedReader::record(const std::string& path) const {
  LastOpenedRecord made;
  if (auto it = recentlyUsed_.find(path); it != recentlyUsed_.end()) made.lastOpened = it->second;
  if (std::optional<Date> attributeDate = lastUsedAttributeDate(path)) {
    if (!made.lastOpened || *attributeDate >= *made.lastOpened) made.lastOpened = attributeDate;
  }
  return made;
}

}  // namespace bm
