// How soon a Sweep's catalogue tiles land, with the live catalogue and file
// work, over a home folder made beforehand:
//
//   bench/make-linux-home /tmp/bm-linux-home      # the realistic Linux home
//   bench_sweep_measuring [HOME_DIR] [ROUNDS]
//
// (defaults: /tmp/bm-linux-home/home, 9 rounds; bench_cleanup_measure's
// generated home, /tmp/bm-bench-home, is a larger one). The installers and
// leftovers are left out, so the figures are the catalogue's. One warm-up
// Sweep, then ROUNDS Sweeps one after another, warm cache; medians, from
// start():
//   tile       each catalogue kind's tile landed (developer, app caches,
//              downloads apps fetch again)
//   results    the results shown (the kinds that rebuild themselves in)
//   measured   all three catalogue tiles landed
//   counted    every catalogue tile knows the items a reclaim of it moves
//              (the Reclaim bar's count); "none" where tiles carry no count
//   idle       the run over and the worker pool idle
// The machine's load average is printed before and after: compare on a
// quiet machine.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BenchSweepWorld.h"
#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PreferenceStore.h"
#include "sweep/qt/SweepModel.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/AppServices.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;
using Kind = bm::SweepTile::Kind;

constexpr Kind kCatalogKinds[] = {Kind::developer, Kind::appCaches, Kind::redownloads};

// Whether the tile knows its count: the Sweep's tiles have carried one
// since the count joined them, first planned with the measurement, later
// after it.
template <class Tile>
std::optional<bool> knowsCount(const Tile& tile) {
  if constexpr (requires { tile.plannedItems.has_value(); })
    return tile.plannedItems.has_value();
  else if constexpr (requires { tile.plannedItems; })
    return true;
  else
    return std::nullopt;
}

void printLoad(const char* when) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

struct Round {
  std::map<Kind, double> tiles;
  double results = 0;
  double measured = 0;
  std::optional<double> counted;
  double idle = 0;
};

Round sweepOnce(bm::SweepModel& sweep, bm::WorkerPool& workers) {
  Round round;
  std::optional<bool> countsKnown;
  // Woken by each landing, and every few milliseconds to see the pool idle:
  // never spinning, so the Sweep's own threads have every processor.
  QTimer tick;
  tick.start(5);
  const Clock::time_point start = Clock::now();
  sweep.start();
  while (true) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double now = secondsSince(start);
    for (Kind kind : kCatalogKinds)
      if (!round.tiles.count(kind) && sweep.finishedKinds().count(kind)) round.tiles[kind] = now;
    if (round.results == 0 && sweep.stage() == bm::SweepStage::results) round.results = now;
    if (round.measured == 0 && round.tiles.size() == std::size(kCatalogKinds)) round.measured = now;
    if (round.measured > 0 && !round.counted) {
      bool all = true;
      for (const bm::SweepTile& tile : sweep.tiles()) {
        if (tile.targets.empty()) continue;  // not a catalogue tile
        countsKnown = knowsCount(tile);
        if (countsKnown && !*countsKnown) all = false;
      }
      if (all && countsKnown) round.counted = now;
    }
    const bool over = sweep.fraction() == 1 && sweep.stage() != bm::SweepStage::sweeping;
    if (round.measured > 0 && over && workers.idle() && (round.counted || !countsKnown)) {
      round.idle = now;
      break;
    }
  }
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string home = argc > 1 ? argv[1] : "/tmp/bm-linux-home/home";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  // Everything the Sweep reads or writes stays in the home.
  bm::bench::keepSweepInHome(home);
  QCoreApplication app(argc, argv);

  bm::bench::SweepWorld world(home);
  bm::SweepModel::Environment env = world.environment();
  env.installers = nullptr;
  env.leftovers = nullptr;
  bm::SweepModel sweep(
      bm::DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; }, env);

  printLoad("before");
  sweepOnce(sweep, world.workers);  // warm-up: the cache, the pool's threads
  std::map<Kind, std::vector<double>> tiles;
  std::vector<double> results, measured, counted, idle;
  for (int i = 0; i < rounds; ++i) {
    const Round round = sweepOnce(sweep, world.workers);
    for (const auto& [kind, seconds] : round.tiles) tiles[kind].push_back(seconds);
    results.push_back(round.results);
    measured.push_back(round.measured);
    if (round.counted) counted.push_back(*round.counted);
    idle.push_back(round.idle);
  }
  printLoad("after");

  uint64_t items = 0;
  for (const bm::SweepTile& tile : sweep.tiles()) items += tile.itemCount;
  std::printf("%s: %llu entries measured, %d rounds, medians from start()\n", home.c_str(),
              static_cast<unsigned long long>(items), rounds);
  const auto print = [](const char* name, const std::vector<double>& values) {
    if (values.empty())
      std::printf("  %-24s none\n", name);
    else
      std::printf("  %-24s %8.1f ms\n", name, median(values) * 1e3);
  };
  print("tile developer", tiles[Kind::developer]);
  print("tile app caches", tiles[Kind::appCaches]);
  print("tile downloads fetched", tiles[Kind::redownloads]);
  print("results", results);
  print("measured", measured);
  print("counted", counted);
  print("idle", idle);
  return 0;
}
