/*
 * Reads what an app bundle says of itself, starting from an open folder and going down one
 * verified child folder at a time. readBundleFacts looks for an Info.plist below Contents, then at
 * the top level, and adds the identifiers of the apps in the Wrapper folder. Property lists pass
 * through readInfoDictionary and readInfoPlist, where unusable content becomes an empty result.
 */
#include "apps/BundleFacts.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "apps/VerifiedFolder.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

bool isWhitespaceOrNewline(UChar32 c) {
  // These are control characters to Unicode, not separators, so the category test below would miss
  // them.
  if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  const int8_t type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// The Info.plist facts of a folder opened below `parentFd`, search only.
template <class Read>
auto readInChild(int parentFd, const std::string& name, Read read) -> decltype(read(0)) {
  // A folder that does not open gives an empty value of the reader's own result type, the same
  // answer as a folder without facts.
  ChildOpen child = openVerifiedChildDirectory(parentFd, name, false);
  if (!child.opened()) return {};
  return read(child.fd.get());
}

std::vector<std::string> wrappedIdentifiers(int bundleFd) {
  std::vector<std::string> identifiers;
  ChildOpen wrapper = openVerifiedChildDirectory(bundleFd, "Wrapper", true);
  if (!wrapper.opened()) return identifiers;
  std::vector<std::string> names;
  try {
    for (DirectoryEntry& entry : listDirectoryEntries(wrapper.fd.get(), "Wrapper"))
      names.push_back(std::move(entry.name));
  } catch (const std::exception&) {
    return identifiers;  // an unlistable wrapper adds nothing
  }
  // Sorted so that the identifiers do not depend on the order in which the folder lists its
  // entries.
  sortNamesByCodePoint(names);
  for (const std::string& name : names) {
    if (!isAppBundleName(name)) continue;
    // A wrapped app keeps its Info.plist at its top level.
    if (auto facts = readInChild(wrapper.fd.get(), name, readInfoPlist)) identifiers.push_back(facts->identifier);
  }
  return identifiers;
}

}  // namespace

std::string trimmedWhitespace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // A negative value marks malformed UTF-8: trimming stops there and the bytes stay in the text.
    if (c < 0 || !isWhitespaceOrNewline(c)) break;
    start = next;
  }
  int32_t end = length;
  // Stops at `start`, so a text of white space alone gives an empty string. For " a " `start` is 1
  // and `end` falls from 3 to 2, which leaves one byte.
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !isWhitespaceOrNewline(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

std::optional<PropertyListValue> readInfoDictionary(int dirFd) {
  std::optional<std::string> bytes = readSmallRegularFile(dirFd, "Info.plist", kSmallFileLimit);
  if (!bytes) return std::nullopt;
  std::optional<PropertyListValue> list = parsePropertyListValue(*bytes);
  if (!list || list->type != PropertyListValue::Type::dictionary || list->entries.empty()) return std::nullopt;
  return list;
}

std::optional<InfoPlistFacts> readInfoPlist(int dirFd) {
  std::optional<PropertyListValue> list = readInfoDictionary(dirFd);
  if (!list) return std::nullopt;
  const std::string* raw = list->stringAt("CFBundleIdentifier");
  if (!raw) return std::nullopt;
  std::string identifier = trimmedWhitespace(*raw);
  // Checked after trimming, so white space around an identifier does not count towards the 255
  // bytes. Without a usable identifier a name alone gives no facts.
  if (identifier.empty() || identifier.size() > 255 || identifier.find('\0') != std::string::npos) return std::nullopt;
  InfoPlistFacts facts{std::move(identifier), std::nullopt};
  if (const std::string* display = list->stringAt("CFBundleDisplayName"))
    facts.name = *display;
  else if (const std::string* name = list->stringAt("CFBundleName"))
    facts.name = *name;
  return facts;
}

std::optional<BundleFacts> readBundleFacts(int parentFd, const std::string& name) {
  ChildOpen bundle = openVerifiedChildDirectory(parentFd, name, false);
  if (!bundle.opened()) return std::nullopt;
  std::optional<InfoPlistFacts> info = readInChild(bundle.fd.get(), "Contents", readInfoPlist);
  // The top level is asked only when Contents gives no usable identifier; identifier and name
  // therefore come from the same file.
  if (!info) info = readInfoPlist(bundle.fd.get());
  BundleFacts facts;
  facts.otherIdentifiers = wrappedIdentifiers(bundle.fd.get());
  // Wrapped identifiers are enough by themselves; `identifier` and `name` then stay empty.
  if (!info && facts.otherIdentifiers.empty()) return std::nullopt;
  if (info) {
    facts.identifier = info->identifier;
    facts.name = info->name;
  }
  return facts;
}

bool isAppBundleName(std::string_view name) {
  // Four bytes would be ".app" with no stem before it.
  if (name.size() < 5) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  return lowercased(tail) == ".app";
}

std::string bundleStem(const std::string& name) {
  // Cuts four bytes without looking at them, so ask isAppBundleName first: "Tool.app" gives
  // "Tool", but so does "Tool.txt".
  return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

}  // namespace bm
