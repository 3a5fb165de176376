#include "sweep/AppsSweepSources.h"

#include <algorithm>

#include "apps/KeptLeftBehind.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "base/SaturatingAdd.h"
#include "platform/Unicode.h"
#include "vault/Nonce.h"

namespace bm {

SweepInstallerPlan sweepInstallerPlan(const InstallerPlan& plan) {
  SweepInstallerPlan tile;
  for (const InstallerPlanItem& item : plan.items)
    tile.items.push_back(
        {item.path, item.fileName, item.physicalBytes, item.matchedApp.name, item.matchedApp.displayName});
  tile.refusedCount = plan.refused.size();
  tile.totalBytes = plan.totalBytes;
  tile.planNonce = plan.planNonce;
  tile.warnings = plan.warnings;
  tile.source = std::make_shared<const InstallerPlan>(plan);
  return tile;
}

SweepLeftoverPlan sweepLeftoverPlan(const OrphanLeftoverPlan& plan, const std::set<std::string>& kept) {
  SweepLeftoverPlan tile;
  for (const OrphanLeftoverGroup& group : plan.groups) {
    if (kept.count(foldedForComparison(group.appId))) continue;
    tile.totalBytes = saturatingAdd(tile.totalBytes, group.totalBytes);
    const bool byName = std::any_of(group.entries.begin(), group.entries.end(), [](const OrphanLeftoverEntry& entry) {
      return entry.match == OrphanMatch::recordedName;
    });
    tile.groups.push_back({group.appId, group.entries.size(), group.totalBytes, byName});
  }
  tile.warnings = plan.warnings;
  return tile;
}

InstallerSweepSource::InstallerSweepSource(std::shared_ptr<const InstallerService> service)
    : service_(std::move(service)) {}

SweepInstallerPlan InstallerSweepSource::plan() {
  return sweepInstallerPlan(service_->plan());
}

SweepInstallerSource::Moved InstallerSweepSource::reclaim(const SweepInstallerPlan& plan, const JournalContext& context,
                                                          ReclaimJournal& journal) {
  auto source = std::static_pointer_cast<const InstallerPlan>(plan.source);
  if (!source) return {};
  // Only the items the tile still shows move.
  std::vector<InstallerPlanItem> items;
  for (const InstallerPlanItem& item : source->items)
    for (const SweepInstallerPlan::Item& shown : plan.items)
      if (shown.path == item.path) items.push_back(item);
  return service_->reclaim(items, plan.planNonce, context, &journal);
}

LeftoverSweepSource::LeftoverSweepSource(AppsEnvironment environment, const PreferenceStore* preferences)
    : env_(std::move(environment)), preferences_(preferences) {}

SweepLeftoverPlan LeftoverSweepSource::planForSweep() {
  const OrphanLeftoverPlanner planner = OrphanLeftoverPlanner::makeDefault(env_.folders, env_.paths, env_.now());
  RegisteredApps registry(env_.folders);
  const std::set<std::string> kept = preferences_ ? readKeptLeftBehind(*preferences_) : std::set<std::string>{};
  return sweepLeftoverPlan(bm::planForSweep(planner, makeNonce(), registry), kept);
}

}  // namespace bm
