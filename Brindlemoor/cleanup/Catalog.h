#pragma once

#include <string>
#include <vector>

#include "cleanup/CleanMode.h"
#include "cleanup/Target.h"

namespace bm {

class PathPolicy;

// The one source of cleanup targets for the whole application: the built-in
// catalogue in its definition order, a new list on every call. flatpak
// leaves out the desktop's own caches ("system_*"): 18 targets instead of
// 24.
std::vector<Target> catalogTargets(DistributionMode distribution);

// The distribution's targets for a clean mode: deepClean all of them, clean
// only the safe ones.
std::vector<Target> catalogTargets(CleanMode mode, DistributionMode distribution);

// The texts of a clean mode (the same for both modes).
ModeMetadata cleanModeMetadata();

// A target made from a folder the user chose. Its ids hash the path
// normalised by `paths` (so "~/x" and the same folder written from "/" give
// one id); its subtitle and template keep the text as given. A path that
// cannot be normalised is hashed as given.
Target customTarget(const PathPolicy& paths, const std::string& path, const std::string& title, RiskLevel risk);

}  // namespace bm
