#pragma once

#include <functional>
#include <memory>

#include "apps/AppsEnvironment.h"
#include "apps/InstallerService.h"
#include "apps/OrphanLeftoverRecords.h"
#include "sweep/SweepSources.h"

namespace bm {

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
// counting an app registered anywhere as installed.
class LeftoverSweepSource final : public SweepLeftoverSource {
 public:
  explicit LeftoverSweepSource(AppsEnvironment environment);
  SweepLeftoverPlan planForSweep() override;

 private:
  AppsEnvironment env_;
};

SweepInstallerPlan sweepInstallerPlan(const InstallerPlan& plan);
SweepLeftoverPlan sweepLeftoverPlan(const OrphanLeftoverPlan& plan);

}  // namespace bm
