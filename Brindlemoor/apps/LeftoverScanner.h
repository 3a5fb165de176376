#pragma once

#include <exception>
#include <string>
#include <vector>

#include "apps/AppRecords.h"
#include "apps/LeftoverModel.h"

namespace bm {

class PathPolicy;
class ProgressCallback;

// What one installed app keeps in the leftover locations: each location's
// template filled with the app's identifier or names, expanded to the paths
// that exist, checked and measured against `paths`. Reads only. Problems cost a value or a
// path and leave a warning; only a stop ends it (CleanerError
// OperationCancelled, nothing returned).
//
// A name must be followed by a delimiter where a template lets anything
// follow it, so an app never claims a neighbour whose identifier or name
// extends its own (com.foo.bar is not com.foo.barista, "Code" is not
// "CodeRunner"): launch agents "{match}.plist" or "{match}.<x>.plist", crash
// reports "{match}-*.ips" or "{match}_*.ips", crash reporter settings
// "{match}_*.plist", per-host settings "{match}.<host>.plist".
LeftoverScanResult scanLeftoverLocations(const std::string& bundleId, const std::string& appName,
                                         const PathPolicy& paths, ProgressCallback& progress);

// A match value ready for a template: glob characters escaped. Throws
// CleanerError SafetyViolation "Invalid leftover match value" for a blank
// value, ".", "..", or one holding "/" or NUL.
std::string escapeLeftoverMatchValue(const std::string& value);

// The templates searched for a location: its own, or the delimited forms
// above where its own lets anything follow "{match}".
std::vector<std::string> leftoverSearchTemplates(const LeftoverLocation& location);

// Why a leftover was matched to an app, and whether that is strong enough to
// tick it by default: only a name holding the app's identifier as whole
// dot-separated parts ("com.foo.bar.plist", "TEAM.com.foo.bar") is strong,
// so a neighbour's "com.foo.barista" never is.
struct LeftoverMatchReason {
  std::string text;
  bool strong = false;
  bool operator==(const LeftoverMatchReason&) const = default;
};
LeftoverMatchReason leftoverMatchReason(const Leftover& leftover, const InstalledApp& app);

// The stop test of the leftover engine: the shared core flag, else the
// callback's.
bool isLeftoverWorkCancelled(ProgressCallback& progress);
// After a caught error: rethrows a cancellation, throws one when the work is
// now stopped, and otherwise returns.
void throwIfLeftoverWorkCancelled(const std::exception& caught, ProgressCallback& progress);

}  // namespace bm
