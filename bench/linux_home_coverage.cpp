// How much of a realistic Linux home's rebuildable cache the catalogue finds,
// and how many personal bytes it finds (must be none). Lay the home out first
// with bench/make-linux-home, then:
//   bench_linux_home_coverage /tmp/bm-linux-home
// A file counts as found when an item of the clean plan holds it, the items
// the Sweep would move to the Trash; the Sweep's measured total is printed
// beside. Prints every rebuildable file it misses and every other file it
// finds.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/ProgressCallback.h"
#include "cleanup/Catalog.h"
#include "cleanup/CatalogMeasure.h"
#include "cleanup/CleanPlanBuilder.h"
#include "fs/PathPolicy.h"

namespace {

struct Entry {
  std::string kind;
  uint64_t bytes = 0;
  std::string path;
};

std::vector<Entry> readManifest(const std::string& file) {
  std::vector<Entry> entries;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find('\t'), second = line.find('\t', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    entries.push_back(
        Entry{line.substr(0, first), std::stoull(line.substr(first + 1, second - first - 1)), line.substr(second + 1)});
  }
  return entries;
}

double percent(uint64_t part, uint64_t whole) {
  return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 100.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR (laid out by bench/make-linux-home)\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<Entry> entries = readManifest(dir + "/manifest.tsv");
  if (entries.empty()) {
    std::fprintf(stderr, "no manifest in %s\n", dir.c_str());
    return 1;
  }
  const std::string home = dir + "/home";
  setenv("BM_HOME", home.c_str(), 1);  // before anything reads the home folder
  const bm::PathPolicy paths(bm::HomePaths::ofProcess());

  const auto targets = bm::catalogTargets(bm::DistributionMode::direct);
  bm::ClosureProgressCallback quiet([](const bm::ProgressEvent&) {});
  const bm::CleanPlan plan = bm::buildCleanPlan(paths, targets, quiet);
  const bm::ScanResult measured = bm::measureCatalogTargets(paths, targets, quiet);

  std::map<std::string, uint64_t> laidOut, found;
  for (const Entry& entry : entries) {
    const std::string path = home + "/" + entry.path;
    bool held = false;
    for (const bm::CleanPath& item : plan.paths) held = held || bm::pathIsWithin(path, item.url);
    laidOut[entry.kind] += entry.bytes;
    if (held) found[entry.kind] += entry.bytes;
    if (held != (entry.kind == "cache" || entry.kind == "model"))
      std::printf("%-8s %s %s\n", entry.kind.c_str(), held ? "found " : "missed", entry.path.c_str());
  }
  for (const bm::CleanError& error : plan.errors)
    std::printf("plan error: %s: %s\n", error.path.c_str(), error.message.c_str());
  std::printf("\n");
  for (const auto& [kind, bytes] : laidOut)
    std::printf("%-8s found %12llu of %12llu bytes (%.1f %%)\n", kind.c_str(),
                static_cast<unsigned long long>(found[kind]), static_cast<unsigned long long>(bytes),
                percent(found[kind], bytes));
  std::printf("the Sweep measures %llu bytes in %zu clean items\n",
              static_cast<unsigned long long>(measured.totalBytes), plan.paths.size());
  return found["personal"] == 0 ? 0 : 1;
}
