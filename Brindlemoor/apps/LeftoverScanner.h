#pragma once

#include <exception>
#include <string>
#include <vector>

#include "apps/AppRecords.h"
#include "apps/LeftoverModel.h"

namespace bm {

class PathPolicy;
class ProgressCallback;

// Why a leftover was matched to an app, and whether that is strong enough to
// tick it by default: only a name holding the app's identifier as whole
// dot-separated parts ("com.foo.bar", "com.foo.bar.desktop") is strong, so a
// neighbour's "com.foo.barista" never is.
struct LeftoverMatchReason {
  std::string text;  // English source text, translated at the Qt edge ("LeftoverMatch")
  bool strong = false;
  std::string folderName;  // fills the text's %1, when it has one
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
