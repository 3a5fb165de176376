#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assistant/IntelligenceProvider.h"
#include "cleanup/Target.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "disk/DepartedApp.h"
#include "platform/Date.h"
#include "sweep/SweepRecord.h"
#include "sweep/SweepTile.h"
#include "sweep/SweepTotals.h"

namespace bm {

// The texts and cells of the Sweep page, worked out from the models' values.
namespace sweepPage {

struct TitleAndDetail {
  std::string title;
  std::string detail;
};

// The idle header: the last sweep, or "Nothing swept yet".
TitleAndDetail idleHeader(const std::optional<SweepRecord>& last, Date now);

// The header row over the results.
bool everythingReclaimed(uint64_t reclaimedBytes, uint64_t readyBytes);
uint64_t yoursToLookAtBytes(const std::vector<SweepTile>& tiles, uint64_t worthBytes);
// The paths the Sweep counts as its own beside the reviews' findings: the
// installers already used that its tiles hold and what its last reclaim
// moved.
std::set<std::string> sweepOwnPaths(const std::vector<SweepTile>& tiles,
                                    const std::optional<JournalEntry>& lastReclaim);
// The last path component of the one folder the suggestions were made in.
std::optional<std::string> suggestedFolderName(const std::vector<std::string>& roots);
std::string neverTickedText(uint64_t suggestedBytes, uint64_t yoursBytes, std::optional<IntelligenceProvider> provider,
                            const std::optional<std::string>& folder);
// Once everything was reclaimed, `putBack` (what Put Back brought home of the
// last reclaim) turns the title to what came back, in Activity's words.
// `unread`: the kinds a stop left unread, which the detail names.
TitleAndDetail sweepSummary(uint64_t reclaimedBytes, uint64_t readyBytes, const std::string& neverTicked,
                            const std::optional<SweepTotals::LastReclaimPutBack>& putBack = std::nullopt,
                            const std::vector<SweepTile::Kind>& unread = {});
// The sentence of a Sweep stopped before it read `unread`.
std::string stoppedText(const std::vector<SweepTile::Kind>& unread);
// The line under the tiles naming the caches the Sweep could not read, by
// the title of their catalogue entry and their folder (below `home` as
// "~/..."); empty when it read them all.
std::string unreadCachesText(const std::vector<UnreadRoot>& unread, const std::vector<Target>& targets,
                             const std::string& home);
// The header row over All caches; `leftOut`: measured groups too small to
// list, which the detail counts.
TitleAndDetail catalogSummary(AppStep step, const std::vector<Target>& worthClearing, std::optional<Date> measuredAt,
                              Date now, int leftOut = 0);

// A cell of the tile grid: a measured tile, or a kind still being read.
struct Cell {
  SweepTile::Kind kind;
  std::optional<SweepTile> tile;
};
std::vector<Cell> gridCells(const std::vector<SweepTile>& tiles, const std::vector<SweepTile::Kind>& measuring);

// The line under a tile's title: what it holds, counted, and what was left
// out of it.
std::string tileDetailText(const SweepTile& tile);
// The tile's explanatory line; the leftovers tile names the app that most
// recently left when one of its groups belongs to it.
std::string tileDetailLine(const SweepTile& tile, const std::optional<DepartedApp>& departed, Date now);

}  // namespace sweepPage
}  // namespace bm
