#include "scan/ReviewTier.h"

#include "platform/Unicode.h"

namespace bm {

uint64_t ReviewTier::deadlineAfter(double seconds, const UptimeClock& clock) {
  return deadlineFrom(clock(), budgetNanoseconds(seconds));
}

bool ReviewTier::isSensitiveName(std::string_view name) {
  static constexpr std::string_view tokens[] = {".ssh",    ".gnupg", "Keychain", "credentials",
                                                "secrets", ".env",   "id_rsa"};
  std::string composed;
  if (containsNonASCII(name)) {
    composed = precomposed(name);
    name = composed;
  }
  for (std::string_view token : tokens)
    if (name.find(token) != std::string_view::npos) return true;
  return false;
}

const std::unordered_set<std::string>& ReviewTier::packageExtensions() {
  static const std::unordered_set<std::string> extensions{
      "app",           "appex",        "bundle",       "framework",
      "plugin",        "kext",         "xpc",          "prefpane",
      "saver",         "qlgenerator",  "mdimporter",   "dsym",
      "photoslibrary", "photolibrary", "aplibrary",    "migratedaplibrary",
      "lrlibrary",     "lrdata",       "cocatalog",    "fcpbundle",
      "imovielibrary", "tvlibrary",    "musiclibrary", "logicx",
      "band",          "pvm",          "vmwarevm",     "utm",
      "sparsebundle",  "xcarchive",    "pkg",          "mpkg",
      "rtfd",          "pages",        "numbers",      "key",
      "playground",    "docarchive",   "mlmodelc",     "mlpackage",
      "scptd",         "dvdmedia",     "imovieproject"};
  return extensions;
}

bool ReviewTier::isPackageName(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = name.substr(dot + 1);
  if (extension.empty()) return false;
  return packageExtensions().count(lowercased(extension)) > 0;
}

const std::unordered_set<std::string>& ReviewTier::userFolderNames() {
  static const std::unordered_set<std::string> names{"documents", "desktop", "downloads",
                                                     "movies",    "music",   "pictures"};
  return names;
}

}  // namespace bm
