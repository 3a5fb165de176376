#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/InstallerService.h"
#include "sweep/SweepInstallerPlan.h"
#include "sweep/SweepLeftoverPlan.h"
#include "vault/JournalEntry.h"

namespace bm {

class ReclaimJournal;

// Installers already used, planned and moved by the apps side. Both calls
// run on a worker thread.
class SweepInstallerSource {
 public:
  // Bytes and count moved, and one line per installer left in place, then
  // the move's own.
  using Moved = InstallerService::Reclaimed;

  virtual ~SweepInstallerSource() = default;
  // Throws when planning fails as a whole; what() becomes a Sweep warning.
  virtual SweepInstallerPlan plan() = 0;
  // Checks each installer again and moves the unchanged ones to the Trash,
  // recording them under `context` in `journal` (on the main thread, which
  // owns the journal). Never throws.
  virtual Moved reclaim(const SweepInstallerPlan& plan, const JournalContext& context, ReclaimJournal& journal) = 0;
};

// Leftovers of removed apps, for the Sweep's leftovers tile. Runs on a
// worker thread; throws when planning fails as a whole.
class SweepLeftoverSource {
 public:
  virtual ~SweepLeftoverSource() = default;
  virtual SweepLeftoverPlan planForSweep() = 0;
};

}  // namespace bm
