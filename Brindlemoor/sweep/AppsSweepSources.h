#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "apps/AppsEnvironment.h"
#include "apps/InstallerService.h"
#include "apps/OrphanLeftoverRecords.h"
#include "sweep/SweepSources.h"

namespace bm {

class PreferenceStore;

// The Sweep's installers tile from the installer service: the service's own
// plan rides along in the tile's plan and comes back whole for the move.
class InstallerSweepSource final : public SweepInstallerSource {
 public:
  explicit InstallerSweepSource(std::shared_ptr<const InstallerService> service);
  SweepInstallerPlan plan() override;
  Moved reclaim(const SweepInstallerPlan& plan, const JournalContext& context, ReclaimJournal& journal) override;

 private:
  std::shared_ptr<const InstallerService> service_;
};

// The Sweep's leftovers tile from the planner of leftovers of removed apps,
// counting an app registered anywhere as installed. The apps the user keeps
// for a reinstall (read from `preferences` at each plan) are not in it, so
// the tile counts the removed apps the Apps list counts.
class LeftoverSweepSource final : public SweepLeftoverSource {
 public:
  explicit LeftoverSweepSource(AppsEnvironment environment, const PreferenceStore* preferences = nullptr);
  SweepLeftoverPlan planForSweep() override;

 private:
  AppsEnvironment env_;
  const PreferenceStore* preferences_;
};

SweepInstallerPlan sweepInstallerPlan(const InstallerPlan& plan);
// `kept`: the lower-cased IDs of the apps kept for a reinstall, left out.
SweepLeftoverPlan sweepLeftoverPlan(const OrphanLeftoverPlan& plan, const std::set<std::string>& kept = {});

}  // namespace bm
