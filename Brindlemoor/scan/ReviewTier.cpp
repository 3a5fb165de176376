/*
 * Turns a time budget into an uptime deadline and judges file and folder names, with tables built
 * once on first use.
 */
#include "scan/ReviewTier.h"

#include "fs/ProtectedPlaces.h"
#include "platform/Unicode.h"

namespace bm {

uint64_t ReviewTier::deadlineAfter(double seconds, const UptimeClock& clock) {
  return deadlineFrom(clock(), budgetNanoseconds(seconds));
}

bool ReviewTier::isSensitiveName(std::string_view name) {
  return isSecretComponent(foldedForComparison(name));
}

const std::unordered_set<std::string>& ReviewTier::packageExtensions() {
  // An AppImage's unpacked folder is one program, like the image itself.
  static const std::unordered_set<std::string> extensions{"appdir"};
  return extensions;
}

bool ReviewTier::isPackageName(std::string_view name) {
  size_t dot = name.rfind('.');
  // A leading dot does not begin an extension: ".appdir" is no package, while "Tool.AppDir" yields
  // "appdir" and is one.
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = name.substr(dot + 1);
  if (extension.empty()) return false;
  return packageExtensions().count(lowercased(extension)) > 0;
}

const std::unordered_set<std::string>& ReviewTier::userFolderNames() {
  static const std::unordered_set<std::string> names = [] {
    std::unordered_set<std::string> made;
    // Folded to lower case because the planner looks up a lower-cased last path component when it
    // puts these folders first.
    for (const std::string& folder : protectedPlacesFor(PlaceUse::userFolder)) made.insert(lowercased(folder));
    return made;
  }();
  return names;
}

}  // namespace bm
