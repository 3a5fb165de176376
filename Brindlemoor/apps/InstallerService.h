#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/AppsEnvironment.h"
#include "apps/InstallerLane.h"
#include "vault/JournalEntry.h"
#include "vault/TrashMover.h"

namespace bm {

// Installers already used: planned against the apps of the application
// folders, and moved to the Trash after a re-check of each item, journalled
// for Put Back through the one mover. Also the Trash's size and Empty Trash.
// Runs on a worker, never the main thread.
class InstallerService {
 public:
  struct Reclaimed {
    uint64_t bytes = 0;
    int64_t count = 0;
    MoveRecord record;  // the mover's record
    bool operator==(const Reclaimed&) const = default;
  };

  explicit InstallerService(AppsEnvironment environment);

  // The lane of the download folder against the system's and the home
  // folder's application folders.
  InstallerLane lane() const;
  InstallerPlan plan() const;

  // Checks each item again (same plan, same file, same app) right before it
  // moves, then moves the unchanged ones and records them under `context` in
  // `journal` (the environment's when null). Never throws.
  Reclaimed reclaim(const std::vector<InstallerPlanItem>& items, const std::string& planNonce,
                    const std::optional<JournalContext>& context, ReclaimJournal* journal = nullptr) const;

 private:
  AppsEnvironment env_;
};

// Empties `trash` of what it held when the user confirmed (`asked`), one
// caller at a time in the whole process.
TrashEmptied emptyTrashOneAtATime(Trash& trash, const TrashEmptying& asked);

}  // namespace bm
