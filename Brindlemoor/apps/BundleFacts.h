#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PropertyList.h"

namespace bm {

// What an app bundle says of itself. Holds an identifier or at least one
// wrapped identifier; otherwise there are no facts.
struct BundleFacts {
  std::optional<std::string> identifier;
  std::optional<std::string> name;            // CFBundleDisplayName, else CFBundleName, as written
  std::vector<std::string> otherIdentifiers;  // apps in its "Wrapper" folder, by folder name
  bool operator==(const BundleFacts&) const = default;
};

// The identifier and name of the "Info.plist" directly in a folder.
struct InfoPlistFacts {
  std::string identifier;  // trimmed; 1 to 255 bytes, no NUL
  std::optional<std::string> name;
  bool operator==(const InfoPlistFacts&) const = default;
};

// The "Info.plist" directly in the open folder as a dictionary; nothing when
// it is missing, a link, not regular, dataless, over the small-file limit,
// not a property list or not a non-empty dictionary.
std::optional<PropertyListValue> readInfoDictionary(int dirFd);

// The facts of the Info.plist in the open folder; nothing without a usable
// CFBundleIdentifier text.
std::optional<InfoPlistFacts> readInfoPlist(int dirFd);

// The facts of the bundle folder `name` below `parentFd`: its
// Contents/Info.plist (else a top-level Info.plist) and the apps of its
// Wrapper folder. Never follows a link.
std::optional<BundleFacts> readBundleFacts(int parentFd, const std::string& name);

// At least 5 UTF-8 bytes and, lower-cased, ending in ".app".
bool isAppBundleName(std::string_view name);

// The name without its last four characters (the ".app" in any case).
std::string bundleStem(const std::string& name);

// Trims white space and line breaks (Unicode's) from both ends.
std::string trimmedWhitespace(std::string_view text);

}  // namespace bm
