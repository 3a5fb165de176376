/*
 * Builds the facts the Today page is drawn from, one fixed set for each state name. todayTourFacts
 * chooses by name: each state grows out of base, and confirm, sweeping and done start from the
 * finished results and change only what differs. Dates are offsets from one shared moment, so the
 * figures and running times within a state agree with each other.
 */
#include "tour/TodayTour.h"

#include <cmath>

#include "base/ByteFormat.h"
#include "cleanup/Catalog.h"
#include "platform/Volume.h"

namespace bm {

namespace {

using Kind = SweepTile::Kind;
using Phase = BMSweepStages::Phase;

constexpr uint64_t GB = 1'000'000'000ULL;

// The pictures' moment: now, so the stage cards' running clock (which reads
// the clock) agrees with the run's start.
double tourNow() {
  // Read once, on first use, and cut to whole seconds; later calls return the same moment, so
  // offsets taken in different states stay comparable.
  static const double now = std::floor(Date::now().secondsSince1970);
  return now;
}

// A target of a tile: its bytes and the Trash items a reclaim of it makes.
struct Held {
  std::string id;
  uint64_t bytes = 0;
  uint64_t items = 0;
};

// The catalogue's own rows, so a tile comes back as they declare.
SweepTile catalogTile(Kind kind, std::vector<Held> targets) {
  const std::vector<Target> catalogue = catalogTargets(DistributionMode::direct);
  SweepTile tile;
  tile.kind = kind;
  // The per-target item counts are optional, so the map must exist before the loop writes into it.
  tile.plannedItems.emplace();
  for (const auto& [id, bytes, items] : targets) {
    // An id the catalogue lacks still gives a target, titled with the id itself.
    Target target;
    target.id = id;
    target.title = id;
    for (const Target& row : catalogue)
      if (row.id == id) target = row;
    tile.targets.push_back(target);
    tile.perTarget[id] = bytes;
    (*tile.plannedItems)[id] = items;
    // The tile's size is the sum of its targets: 3.1 GB and 1.72 GB make 4.82 GB for the app
    // caches, the figure the measuring state gives as finished.
    tile.bytes += bytes;
  }
  return tile;
}

std::vector<SweepTile> tiles() {
  SweepTile leftovers;
  leftovers.kind = Kind::leftovers;
  leftovers.orphans = {{"com.phototool.editor", 14, 900'000'000}, {"org.oldsynth.Synth", 3, 420'000'000}};
  // Written by hand as the sum of the two orphans above, 900 MB and 420 MB; change them together.
  leftovers.bytes = 1'320'000'000;
  SweepTile trash;
  trash.kind = Kind::trash;
  trash.bytes = 2'200'000'000;
  return {catalogTile(Kind::developer, {{"ide_caches", 9'240'000'000, 7}}),
          catalogTile(Kind::appCaches, {{"browser_caches", 3'100'000'000, 12}, {"system_quicklook", 1'720'000'000, 2}}),
          catalogTile(Kind::installers, {{"installers", 1'610'000'000, 3}}),
          catalogTile(Kind::redownloads, {{"local_llm_models", 7'400'000'000, 4}}),
          leftovers,
          trash};
}

BMSweepStages stages(Phase quick, Phase full, Phase ai) {
  BMSweepStages value;
  value.quick = quick;
  value.full = full;
  value.ai = ai;
  value.startedAt = Date::fromSeconds(tourNow() - 95);
  return value;
}

TodayFacts base(bool scanned) {
  TodayFacts facts;
  facts.now = Date::fromSeconds(tourNow());
  StorageReport storage;
  storage.totalCapacity = 500 * GB;
  storage.available = 148 * GB;
  // ext4 keeps 5 % back for root by default.
  storage.reservedBytes = 25 * GB;
  storage.reserveKind = ReserveKind::forRoot;
  facts.storage = storage;
  StorageBarInputs inputs;
  // Points at the local report, so the pieces must be computed before this function returns.
  inputs.storage = &storage;
  inputs.hasScanned = scanned;
  inputs.home = scanned ? 186 * GB : 0;
  inputs.apps = scanned ? 24 * GB : 0;
  inputs.outside = [] { return 31 * GB; };
  facts.segments = storageBarPieces(inputs);
  facts.homeSummary = rootVolumeName() + " \u00b7 " + formatByteCount(storage.totalCapacity);
  facts.recentMovedBytes = 3'400'000'000;
  facts.recentInTrashBytes = facts.recentMovedBytes;
  return facts;
}

TodayFacts results() {
  TodayFacts facts = base(true);
  facts.stage = SweepStage::results;
  facts.tiles = tiles();
  facts.selection = {Kind::developer, Kind::appCaches, Kind::installers};
  facts.lastDuration = 41;
  facts.startedAt = Date::fromSeconds(tourNow() - 95);
  for (const SweepTile& tile : facts.tiles) {
    // Taken from the tiles, so the finished figures follow any change to them.
    facts.finished[tile.kind] = tile.bytes;
    facts.moduleFractions[tile.kind] = 1;
  }
  facts.fraction = 1;
  facts.stages = stages(Phase::done(), Phase::done(), Phase::off());
  return facts;
}

}  // namespace

const QStringList& todayTourStates() {
  // Each name but the first must match a comparison in todayTourFacts, as an unmatched one quietly
  // gets the first-start facts.
  static const QStringList states{"first-start", "measuring", "results", "confirm", "sweeping", "done"};
  return states;
}

TodayFacts todayTourFacts(const QString& state) {
  if (state == "measuring") {
    TodayFacts facts = base(true);
    facts.stage = SweepStage::sweeping;
    facts.fraction = 0.46;
    facts.startedAt = Date::fromSeconds(tourNow() - 9);
    facts.moduleFractions = {{Kind::appCaches, 1},     {Kind::installers, 1}, {Kind::developer, 0.5},
                             {Kind::redownloads, 0.2}, {Kind::leftovers, 0},  {Kind::trash, 0}};
    facts.finished = {{Kind::appCaches, 4'820'000'000}, {Kind::installers, 0}};
    facts.stages = stages(Phase::running(0.46), Phase::waiting(), Phase::waiting());
    // Replaces the 95 seconds that stages sets, so the cards count from the same 9 seconds as the
    // page.
    facts.stages.startedAt = facts.startedAt;
    return facts;
  }
  if (state == "results") return results();
  if (state == "confirm") {
    TodayFacts facts = results();
    // Four of the six tiles are now chosen, 23.07 GB in place of 15.67 GB.
    facts.selection.insert(Kind::redownloads);
    return facts;
  }
  if (state == "sweeping") {
    TodayFacts facts = results();
    // The page's own stage stays at results; only the phases show work going on.
    facts.stages = stages(Phase::done(), Phase::running(0.37), Phase::waiting());
    return facts;
  }
  if (state == "done") {
    TodayFacts facts = results();
    // Keeps the tiles that were not chosen, here redownloads, leftovers and trash. This has to
    // come before the selection is cleared, or all six would stay.
    std::vector<SweepTile> left;
    for (const SweepTile& tile : facts.tiles)
      if (!facts.selection.count(tile.kind)) left.push_back(tile);
    facts.tiles = left;
    facts.selection.clear();
    facts.reclaimedBytes = 17'650'000'000;
    // Adds to the 3.4 GB from base, giving 21.05 GB both moved and in the Trash.
    facts.recentMovedBytes += facts.reclaimedBytes;
    facts.recentInTrashBytes += facts.reclaimedBytes;
    facts.movableSuggestionBytes = 2'140'000'000;
    facts.provider = IntelligenceProvider::claudeCode;
    return facts;
  }
  return base(false);
}

}  // namespace bm
