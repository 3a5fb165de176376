/*
 * Explains why a found leftover belongs to an app, and holds the stop checks that the leftover
 * scan calls between and after its steps. Fixed location ids are tried first, then the identifier
 * inside the last path part; a bare folder name is the weak fallback.
 */
#include "apps/LeftoverScanner.h"

#include "base/ProgressCallback.h"
#include "base/TranslationMarker.h"
#include "fs/CoreFileSystem.h"
#include "platform/Unicode.h"
#include "reviews/ReviewPaths.h"

namespace bm {
namespace {

// Whether the identifier stands in the name as whole dot-separated parts:
// "com.foo.bar", "com.foo.bar.desktop" and "TEAM.com.foo.bar" do,
// "com.foo.barista" and "xcom.foo.bar" do not.
bool holdsIdentifierComponents(const std::string& name, const std::string& identifier) {
  // An empty identifier would be found at position 0 and pass for a name that starts with a dot.
  if (identifier.empty()) return false;
  // The search resumes one character after a failed hit, so "xcom.foo.com.foo" still matches
  // "com.foo" at its second place.
  for (size_t at = name.find(identifier); at != std::string::npos; at = name.find(identifier, at + 1)) {
    const size_t end = at + identifier.size();
    const bool opens = at == 0 || name[at - 1] == '.';
    const bool closes = end == name.size() || name[end] == '.';
    if (opens && closes) return true;
  }
  return false;
}

}  // namespace

LeftoverMatchReason leftoverMatchReason(const Leftover& leftover, const InstalledApp& app) {
  const std::string leaf = fileNameOf(leftover.path);
  if (app.kind == AppKind::appImage && leftover.locationId == "menu_entry")
    return {BM_TR_NOOP("LeftoverMatch", "its menu entry starts this AppImage"), true, {}};
  if (app.kind == AppKind::appImage && leftover.locationId == "menu_icon")
    return {BM_TR_NOOP("LeftoverMatch", "named after its menu entry"), true, {}};
  if (app.kind == AppKind::snap && leftover.locationId == "snap_data")
    return {BM_TR_NOOP("LeftoverMatch", "snap name match"), true, {}};
  // Only the last path part is compared, with both sides lowercased, so an identifier in a parent
  // folder's name does not count.
  if (holdsIdentifierComponents(lowercased(leaf), lowercased(app.appId)))
    return {BM_TR_NOOP("LeftoverMatch", "app ID match"), true, {}};
  return {BM_TR_NOOP("LeftoverMatch", "folder named \u201c%1\u201d"), false, leaf};
}

bool isLeftoverWorkCancelled(ProgressCallback& progress) {
  return progress.isCancelled();
}

void throwIfLeftoverWorkCancelled(const std::exception& caught, ProgressCallback& progress) {
  CoreFileSystem::throwIfCancelled(caught, progress.stopToken());
}

}  // namespace bm
