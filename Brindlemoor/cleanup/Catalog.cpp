/*
 * Narrows the built-in catalogue to the targets one distribution and clean mode may show, and
 * turns a folder the user picked into a target of its own. The mode filter runs on the list the
 * distribution filter returns, so a target dropped for flatpak is missing from both modes. Custom
 * targets never pass through these filters.
 */
#include "cleanup/Catalog.h"

#include <algorithm>

#include "base/CleanerError.h"
#include "base/HexString.h"
#include "cleanup/BuiltInCatalog.h"
#include "fs/PathPolicy.h"
#include "platform/Sha256.h"

namespace bm {
namespace {

// Goes by prefix alone, so a new catalogue id starting with "system_" is left out of flatpak with
// no change here.
bool leftOutOfFlatpak(const std::string& id) {
  return id.starts_with("system_");
}

}  // namespace

std::vector<Target> catalogTargets(DistributionMode distribution) {
  std::vector<Target> targets = buildBuiltInCatalog(distribution);
  if (distribution == DistributionMode::flatpak)
    std::erase_if(targets, [](const Target& t) { return leftOutOfFlatpak(t.id); });
  return targets;
}

std::vector<Target> catalogTargets(CleanMode mode, DistributionMode distribution) {
  std::vector<Target> targets = catalogTargets(distribution);
  // Keeps only what is exactly safe: a risk level added later stays out of clean and shows in
  // deepClean.
  if (mode == CleanMode::clean) std::erase_if(targets, [](const Target& t) { return t.risk != RiskLevel::safe; });
  return targets;
}

ModeMetadata cleanModeMetadata() {
  return ModeMetadata{
      "Explicit cache locations. Disruptive targets may remove diagnostics or require re-downloads and restarts.",
      "Browsers, messaging, dev tools, AI models",
      "Review disruptive targets: offline content, diagnostics and build caches may be removed."};
}

Target customTarget(const PathPolicy& paths, const std::string& path, const std::string& title, RiskLevel risk) {
  std::string normalized;
  try {
    normalized = paths.normalizeUserPath(path);
  } catch (const CleanerError&) {
    // Unusable as a path: the id hashes the text as given.
    normalized = path;
  }
  const std::string digest = hexString(sha256(normalized));
  // The values go by position and must keep step with PathSpec's declaration.
  PathSpec spec{"custom_path_v2_" + digest, std::nullopt, std::nullopt, path, std::nullopt, {}, true};
  // A folder the user chose: Brindlemoor cannot tell that it comes back, and
  // no Sweep shows it.
  Target target;
  target.id = "custom_v2_" + digest;
  target.title = title;
  target.subtitle = path;
  target.risk = risk;
  target.requiresPermission = true;
  target.paths = {spec};
  target.isCustom = true;
  return target;
}

}  // namespace bm
