#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/Target.h"
#include "sweep/SweepTile.h"

namespace bm::test {

// A catalogue target with the given tier and risk; paths and apps as given.
// It declares what its tier says: a re-download shows in the redownloads
// tile, the rest rebuilds among the app caches; irreplaceable never sweeps.
inline Target sweepTarget(std::string id, std::string title, std::optional<RiskTier> tier = RiskTier::rebuildsInstantly,
                          RiskLevel risk = RiskLevel::safe, std::vector<AppGroup> apps = {},
                          std::vector<PathSpec> paths = {}) {
  Target t;
  t.id = std::move(id);
  t.title = std::move(title);
  t.riskTier = tier;
  t.risk = risk;
  if (tier == RiskTier::irreplaceable) {
    t.comesBack = ComesBack::goneForGood;
  } else if (tier == RiskTier::largeRedownload || (!tier && risk == RiskLevel::disruptive)) {
    t.shelf = SweepShelf::redownloads;
    t.comesBack = ComesBack::downloadsAgain;
  } else {
    t.shelf = SweepShelf::appCaches;
    t.comesBack = ComesBack::rebuildsHere;
  }
  t.apps = std::move(apps);
  t.paths = std::move(paths);
  return t;
}

inline PathSpec pathSpec(std::optional<std::string> id, std::optional<std::string> app,
                         std::string templatePath = "~/x") {
  PathSpec p;
  p.id = std::move(id);
  p.app = std::move(app);
  p.templatePath = std::move(templatePath);
  return p;
}

// A catalogue tile of `kind` whose targets measured the given bytes (in
// that order), with nothing left out.
inline SweepTile measuredTile(SweepTile::Kind kind, const std::vector<std::pair<Target, uint64_t>>& targets,
                              std::map<std::string, std::map<std::string, uint64_t>> apps = {}) {
  SweepTile tile;
  tile.kind = kind;
  for (const auto& [target, bytes] : targets) {
    tile.targets.push_back(target);
    tile.measured[target.id] = bytes;
  }
  tile.appBytesByTarget = std::move(apps);
  tile.applySkipped({});
  return tile;
}

// An installer plan offering one installer per file name, `bytes` each.
inline SweepInstallerPlan installerPlan(const std::vector<std::string>& fileNames, uint64_t bytes = 20) {
  SweepInstallerPlan plan;
  for (const std::string& name : fileNames) {
    SweepInstallerPlan::Item item;
    item.path = "/home/u/Downloads/" + name;
    item.fileName = name;
    item.physicalBytes = bytes;
    item.appName = name.substr(0, name.find('.'));
    plan.items.push_back(item);
    plan.totalBytes += bytes;
  }
  return plan;
}

}  // namespace bm::test
