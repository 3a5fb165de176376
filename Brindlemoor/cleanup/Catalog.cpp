#include "cleanup/Catalog.h"

#include <algorithm>

#include "cleanup/BuiltInCatalog.h"

namespace bm {
namespace {

bool leftOutOfAppStore(const std::string& id) {
  return id.starts_with("system_") || id == "apple_services" || id == "webkit_caches";
}

}  // namespace

std::vector<Target> catalogTargets(DistributionMode distribution) {
  std::vector<Target> targets = buildBuiltInCatalog(distribution);
  if (distribution == DistributionMode::appStore)
    std::erase_if(targets, [](const Target& t) { return leftOutOfAppStore(t.id); });
  return targets;
}

std::vector<Target> catalogTargets(CleanMode mode, DistributionMode distribution) {
  std::vector<Target> targets = catalogTargets(distribution);
  if (mode == CleanMode::clean) std::erase_if(targets, [](const Target& t) { return t.risk != RiskLevel::safe; });
  return targets;
}

ModeMetadata cleanModeMetadata() {
  return ModeMetadata{
      "Explicit cache locations. Disruptive targets may remove diagnostics or require re-downloads and restarts.",
      "Browsers, messaging, dev tools, AI models",
      "Review disruptive targets: offline content, diagnostics and build caches may be removed."};
}

}  // namespace bm
