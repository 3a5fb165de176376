// The inventory models against their speed targets, each the median of
// several runs on generated data:
//   - path normalisation of ASCII paths (target: at least 5,000,000 a second);
//   - a snapshot of 1,000,000 entries: duplicate check and sort (at most 2 s)
//     and the delta of two such snapshots (at most 1 s);
//   - a checkpoint page of 512 observations written and read (at most 5 ms
//     each), for short paths and for a document close to 1 MiB;
//   - duplicate grouping of 4,096 observations (at most 5 ms);
//   - a deletion plan over 200,000 entries with 20,000 selected (at most 1 s).
//
//   bench_inventory_models [RUNS]    (default 5; pin to two cores with taskset or farm-bench --pin)

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "BenchTiming.h"
#include "inventory/DeletionPlan.h"
#include "inventory/InventoryCheckpointCodec.h"
#include "inventory/InventoryDuplicateCandidates.h"
#include "inventory/ScanDelta.h"
#include "inventory/ScanSnapshot.h"

namespace {

using bench::Clock;
using bench::median;
using bench::processSeconds;
using bench::secondsSince;

int runs = 5;

// Wall-clock medians decide; the processor time of the same runs is
// printed beside them, which tells a busy machine from a slow program.
double lastCpuMedian = 0;

template <typename Work>
double medianSeconds(Work work) {
  std::vector<double> times, cpu;
  for (int run = 0; run < runs; ++run) {
    const double cpuStart = processSeconds();
    const auto start = Clock::now();
    work();
    times.push_back(secondsSince(start));
    cpu.push_back(processSeconds() - cpuStart);
  }
  lastCpuMedian = median(cpu);
  return median(times);
}

void report(const char* what, double value, const char* unit, const char* target, bool met, double scale) {
  std::printf("%-52s %10.3f %-8s (cpu %8.3f)  target %-6s %s\n", what, value * scale, unit, lastCpuMedian * scale,
              target, met ? "met" : "MISSED");
}

bm::Uuid uuid(uint8_t last) {
  bm::Uuid made;
  made.bytes[15] = last;
  return made;
}

// A home-like tree: projects of folders of files, with some double slashes
// and trailing slashes for the normaliser to remove.
std::vector<std::string> homePaths(size_t count, bool messy) {
  std::vector<std::string> paths;
  paths.reserve(count);
  for (size_t i = 0; paths.size() < count; ++i) {
    const size_t project = i / 10000;
    const size_t folder = (i / 100) % 100;
    const size_t file = i % 100;
    std::string path = "/home/someone/projects/project-" + std::to_string(project) + "/src/module-" +
                       std::to_string(folder) + "/file-" + std::to_string(file) + ".cpp";
    if (messy && i % 3 == 0) path.insert(13, "/");
    if (messy && i % 5 == 0) path += "/";
    paths.push_back(std::move(path));
  }
  return paths;
}

void normalisation() {
  const std::vector<std::string> paths = homePaths(1000000, true);
  size_t kept = 0;
  const double seconds = medianSeconds([&] {
    for (const std::string& path : paths) kept += bm::ScanEntryID::normalizedPath(path).size();
  });
  const double perSecond = static_cast<double>(paths.size()) / seconds;
  lastCpuMedian = static_cast<double>(paths.size()) / lastCpuMedian;
  report("ASCII paths normalised per second", perSecond, "million", ">= 5", perSecond >= 5e6, 1e-6);
  if (kept == 0) std::printf("(nothing kept)\n");
}

// Sizes and identities follow from the path, so the same path is the same
// entry in two scans.
std::vector<bm::ScanEntry> entriesFor(const std::vector<std::string>& paths) {
  std::vector<bm::ScanEntry> entries;
  entries.reserve(paths.size());
  for (const std::string& path : paths) {
    const uint64_t hash = std::hash<std::string>{}(path);
    entries.emplace_back(bm::ScanEntryID(path), bm::ScanEntryKind::regularFile, hash % 100000,
                         bm::ScanObjectIdentity{1, hash}, std::nullopt, std::vector<bm::ScanProvenance>{},
                         std::vector<std::string>{});
  }
  return entries;
}

bm::ScanSnapshot snapshotOf(std::vector<bm::ScanEntry> entries, uint8_t id) {
  return bm::ScanSnapshot(uuid(id), uuid(100), "home", bm::Date{1.7e9}, bm::ScanCompleteness::complete,
                          std::move(entries), {});
}

void snapshots() {
  std::vector<std::string> paths = homePaths(1000000, false);
  std::mt19937 random(7);
  std::shuffle(paths.begin(), paths.end(), random);
  const std::vector<bm::ScanEntry> entries = entriesFor(paths);
  // Each run sorts a fresh copy; copying and freeing stay outside the clock.
  std::vector<double> times, cpu;
  for (int run = 0; run < runs; ++run) {
    std::vector<bm::ScanEntry> copy = entries;
    const double cpuStart = processSeconds();
    const auto start = Clock::now();
    const bm::ScanSnapshot made = snapshotOf(std::move(copy), 1);
    times.push_back(secondsSince(start));
    cpu.push_back(processSeconds() - cpuStart);
  }
  const double build = median(times);
  lastCpuMedian = median(cpu);
  report("snapshot of 1,000,000 entries (check and sort)", build, "s", "<= 2", build <= 2, 1);

  // The next scan: 1% removed, 1% added, 1% changed.
  std::vector<std::string> nextPaths(paths.begin() + 10000, paths.end());
  for (size_t i = 0; i < 10000; ++i) nextPaths.push_back("/home/someone/new/file-" + std::to_string(i));
  std::vector<bm::ScanEntry> nextEntries = entriesFor(nextPaths);
  for (size_t i = 0; i < 10000; ++i) {
    const bm::ScanEntry& old = nextEntries[i * 97];
    nextEntries[i * 97] = bm::ScanEntry(old.id(), old.kind(), old.logicalBytes() + 1, old.objectIdentity(),
                                        old.revision(), old.provenance(), old.effectiveExclusions());
  }
  const bm::ScanSnapshot previous = snapshotOf(entries, 1);
  const bm::ScanSnapshot current = snapshotOf(std::move(nextEntries), 2);
  size_t listed = 0;
  const double delta = medianSeconds([&] {
    const bm::ScanDelta made = current.delta(previous);
    listed = made.added.size() + made.removed.size() + made.changed.size();
  });
  report("delta of two snapshots of 1,000,000 entries", delta, "s", "<= 1", delta <= 1, 1);
  if (listed != 30000) std::printf("(unexpected delta: %zu entries)\n", listed);
}

bm::InventoryCheckpointPage pageOf(size_t pathBytes) {
  const bm::InventoryScope scope(uuid(9), bm::ScanEntryID("/home/someone"), "grant", "policy");
  std::vector<bm::InventoryObservation> observations;
  for (size_t i = 0; i < 512; ++i) {
    std::string path = "/home/someone/projects/" + std::to_string(i) + "/";
    path.append(pathBytes - std::min(pathBytes, path.size()), 'x');
    observations.emplace_back(
        bm::ScanEntryID(path), bm::ScanEntryKind::regularFile, bm::Date{1.7e9 + i * 0.25},
        bm::InventorySizeObservation{i * 4096, i * 4096, bm::InventorySizeCoverage::complete,
                                     bm::InventorySizeBasis::entry, bm::InventoryAllocationSource::posixBlocks},
        bm::Date{1.6e9}, bm::InventoryContentAvailability::local, uuid(3), std::nullopt, std::nullopt, i % 2 == 0);
  }
  return bm::InventoryCheckpointPage(scope, uuid(4), std::move(observations));
}

void checkpoints() {
  for (size_t pathBytes : {size_t{80}, size_t{1700}}) {
    const bm::InventoryCheckpointPage page = pageOf(pathBytes);
    const std::string document = bm::InventoryCheckpointCodec::encode(page);
    char what[96];
    const double encode = medianSeconds([&] { bm::InventoryCheckpointCodec::encode(page); });
    std::snprintf(what, sizeof what, "page of 512 (%zu KiB) encoded", document.size() / 1024);
    report(what, encode, "ms", "<= 5", encode <= 0.005, 1000);
    // The floor under encoding: nlohmann's own dump of the same document.
    const nlohmann::json tree = nlohmann::json::parse(document);
    const double dump = medianSeconds([&] { tree.dump(); });
    std::snprintf(what, sizeof what, "  reference: nlohmann dump of the same %zu KiB", document.size() / 1024);
    std::printf("%-52s %10.3f ms       (cpu %8.3f)\n", what, dump * 1000, lastCpuMedian * 1000);
    const double decode = medianSeconds([&] { bm::InventoryCheckpointCodec::decode(document, page.scope()); });
    std::snprintf(what, sizeof what, "page of 512 (%zu KiB) decoded", document.size() / 1024);
    report(what, decode, "ms", "<= 5", decode <= 0.005, 1000);
    // The floor under decoding: nlohmann's own parse of the same text.
    const double parse = medianSeconds([&] {
      const nlohmann::json parsed = nlohmann::json::parse(document);
      (void)parsed;
    });
    std::snprintf(what, sizeof what, "  reference: nlohmann parse of the same %zu KiB", document.size() / 1024);
    std::printf("%-52s %10.3f ms       (cpu %8.3f)\n", what, parse * 1000, lastCpuMedian * 1000);
  }
}

void duplicates() {
  const bm::InventoryScope scope(uuid(9), bm::ScanEntryID("/home/someone"), "grant", "policy");
  std::vector<bm::InventoryObservation> observations;
  for (uint64_t i = 0; i < 4096; ++i) {
    const bm::ScanObjectIdentity identity{1, i % 3 == 0 ? i / 3 : 100000 + i};  // some hard links
    observations.emplace_back(
        bm::ScanEntryID("/home/someone/files/" + std::to_string(i * 7919 % 4096)), bm::ScanEntryKind::regularFile,
        bm::Date{1.7e9},
        bm::InventorySizeObservation{(i / 3) % 1500, std::nullopt, bm::InventorySizeCoverage::complete,
                                     bm::InventorySizeBasis::entry, bm::InventoryAllocationSource::posixBlocks},
        std::nullopt, bm::InventoryContentAvailability::local, uuid(3), identity, std::nullopt, std::nullopt);
  }
  size_t groups = 0;
  const double seconds =
      medianSeconds([&] { groups = bm::InventoryDuplicateCandidates::groups(observations, scope, 4096).size(); });
  report("duplicate grouping of 4,096 observations", seconds, "ms", "<= 5", seconds <= 0.005, 1000);
  if (groups == 0) std::printf("(no groups)\n");
}

void deletionPlan() {
  // 2,000 folders of 99 files; a selection of whole folders, single files
  // (blocked by their unselected folder when it is selected too) and
  // identifiers the snapshot lacks.
  std::vector<bm::ScanEntry> entries;
  std::unordered_set<bm::ScanEntryID> selection;
  std::mt19937 random(11);
  for (size_t folder = 0; folder < 2000; ++folder) {
    const std::string base = "/home/someone/data/folder-" + std::to_string(folder);
    entries.emplace_back(bm::ScanEntryID(base), bm::ScanEntryKind::directory, 0, std::nullopt, std::nullopt,
                         std::vector<bm::ScanProvenance>{}, std::vector<std::string>{});
    const bool whole = folder % 10 == 0;
    for (size_t file = 0; file < 99; ++file) {
      entries.emplace_back(bm::ScanEntryID(base + "/file-" + std::to_string(file)), bm::ScanEntryKind::regularFile,
                           file * 1000, std::nullopt, std::nullopt, std::vector<bm::ScanProvenance>{},
                           std::vector<std::string>{});
      if (whole || random() % 100 < 1) selection.insert(entries.back().id());
    }
    if (whole) selection.insert(bm::ScanEntryID(base));
  }
  while (selection.size() < 20000) selection.insert(bm::ScanEntryID("/home/someone/gone/" + std::to_string(random())));
  const bm::ScanSnapshot source = snapshotOf(std::move(entries), 5);
  size_t items = 0;
  const double seconds = medianSeconds([&] {
    const bm::DeletionPlan plan(uuid(1), uuid(2), source, selection);
    items = plan.items().size();
  });
  char what[96];
  std::snprintf(what, sizeof what, "deletion plan, %zu entries, %zu selected", source.entries().size(), items);
  report(what, seconds, "s", "<= 1", seconds <= 1, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) runs = std::max(1, std::atoi(argv[1]));
  normalisation();
  snapshots();
  checkpoints();
  duplicates();
  deletionPlan();
  return 0;
}
