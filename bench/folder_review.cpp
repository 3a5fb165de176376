// The folder review's and Ask's speed targets, each printed beside its
// target (medians of repeated runs).
//
//   bench_folder_review
//
// 1. Entries, facts, verification and the vault's plan of one review of a
//    20,000-node tree (16 folder suggestions, planned by the real vault over
//    a real fixture folder of 20,000 files): at most 20 ms.
// 2. Verifying 16 suggestions over groups of 5,000 members each: at most
//    50 ms.
// 3. collectReviewableFolders over a space tree of 1,500,000 nodes: at most
//    2 ms.
// 4. The Ask facts for 10,000 findings: at most 5 ms (the walk stops after
//    16 findings that are not personal; the second run has 9,984 personal
//    ones first).
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "assistant/AskBuilders.h"
#include "assistant/FolderReviewRun.h"
#include "assistant/ReviewableFolders.h"
#include "fs/GitIgnoreCheck.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "scan/Verdicts.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;
using namespace bm;

constexpr uint64_t kMiB = 1024ull * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

// Wall time decides; the process's processor time beside it tells what a
// loaded machine added (waiting for a processor).
struct Timing {
  double wall = 0;
  double cpu = 0;
};

void report(const char* what, Timing timing, double target) {
  std::printf("%-62s %9.3f ms  (cpu %8.3f ms; target <= %g ms)  %s\n", what, timing.wall, timing.cpu, target,
              timing.wall <= target ? "ok" : "MISSED");
}

template <typename Work>
Timing medianMilliseconds(int runs, Work work) {
  std::vector<double> walls;
  std::vector<double> cpus;
  for (int i = 0; i < runs; ++i) {
    const double cpuStart = (bench::processSeconds() * 1000);
    const auto start = Clock::now();
    work();
    walls.push_back(secondsSince(start) * 1000);
    cpus.push_back((bench::processSeconds() * 1000) - cpuStart);
  }
  return {median(walls), median(cpus)};
}

InventoryNode file(const std::string& path, uint64_t bytes, int64_t newest) {
  InventoryNode node;
  node.path = path;
  node.name = path.substr(path.rfind('/') + 1);
  node.physicalBytes = node.logicalBytes = bytes;
  node.fileCount = 1;
  node.newest = node.oldest = newest;
  return node;
}

InventoryNode folder(const std::string& path, std::vector<InventoryNode> children) {
  InventoryNode node;
  node.path = path;
  node.name = path.substr(path.rfind('/') + 1);
  node.isDirectory = true;
  for (const InventoryNode& child : children) {
    node.physicalBytes += child.physicalBytes;
    node.logicalBytes += child.logicalBytes;
    node.fileCount += child.fileCount;
    node.newest = std::max(node.newest, child.newest);
    node.oldest = node.oldest == 0 ? child.oldest : std::min(node.oldest, child.oldest);
  }
  node.children = std::move(children);
  return node;
}

FolderReviewAnswer::Suggestion says(const std::string& id) {
  return {id, "Old build output", "Nobody opened it in years.", "Rebuilds on the next build.", "low"};
}

// 1. One review's work after the walk, over a real folder of 20,000 files:
// 40 folders of 500 files, each file 64 MiB in the measured tree (the files
// on disk are empty: the vault walks and checks them all the same).
void reviewPipeline() {
  const std::filesystem::path base = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::string home = (base / "bm-bench-review-home").string();
  std::filesystem::remove_all(home);
  const std::string root = home + "/Projects";
  std::vector<InventoryNode> folders;
  for (int f = 0; f < 40; ++f) {
    const std::string dir = root + "/f" + std::to_string(f);
    std::filesystem::create_directories(dir);
    std::vector<InventoryNode> files;
    for (int i = 0; i < 500; ++i) {
      const std::string path = dir + "/r" + std::to_string(i) + ".log";
      ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
      files.push_back(file(path, 64 * kMiB, 1'600'000'000));
    }
    folders.push_back(folder(dir, std::move(files)));
  }
  const InventoryNode tree = folder(root, std::move(folders));
  std::vector<std::string> roots;
  for (const std::string& system : systemFolders())
    if (!pathIsWithin(home, system)) roots.push_back(system);
  const auto paths = std::make_shared<const PathPolicy>(HomePaths{home, home + "/.local/share/Trash"});
  const VaultPolicy policy(paths, roots, VCSIgnoreCheck::live());
  std::vector<double> planTimes;
  const SuggestionPlanner planner = [&](const std::vector<std::string>& paths) {
    const auto start = Clock::now();
    VaultPlan plan = policy.makePlan(paths, {home}, VaultMeterRef{});
    planTimes.push_back(secondsSince(start) * 1000);
    return plan;
  };
  FolderReviewAnswer answer;
  for (int i = 1; i <= 16; ++i) answer.suggestions.push_back(says("e" + std::to_string(i)));
  const CatalogIndex catalogue;
  size_t entries = 0;
  size_t movable = 0;
  std::vector<double> prepareTimes;
  const Timing ms = medianMilliseconds(9, [&] {
    const auto start = Clock::now();
    const PreparedFolderReview review = prepareFolderReview(root, tree, *paths, Date::now());
    prepareTimes.push_back(secondsSince(start) * 1000);
    const VerifiedAnswer checked = checkFolderReviewAnswer(review, answer, catalogue, planner, *paths, Date::now());
    entries = review.entries.size();
    movable = checked.suggestions.size();
  });
  std::printf("  (%zu entries, %zu suggestions movable; entries and facts %.3f ms, vault plan %.3f ms)\n", entries,
              movable, median(prepareTimes), median(planTimes));
  report("entries + facts + verification + vault plan, 20,000 nodes", ms, 20);
  std::filesystem::remove_all(home);
}

// 2. The verification alone, 16 groups of 5,000 members.
void verifyLargeGroups() {
  const std::string root = "/r/Projects";
  std::vector<FolderReviewEntry> entries;
  std::vector<FolderReviewAnswer::Suggestion> suggestions;
  for (int g = 1; g <= 16; ++g) {
    FolderReviewEntry entry;
    entry.id = "e" + std::to_string(g);
    entry.kind = FolderReviewEntry::Kind::group;
    entry.relativePath = "g" + std::to_string(g) + "/*.log";
    for (int i = 0; i < 5000; ++i) {
      const std::string path = root + "/g" + std::to_string(g) + "/r" + std::to_string(i) + ".log";
      entry.members.push_back(path);
      entry.memberTimes[path] = 1'600'000'000;
      entry.memberBytes[path] = kMiB;
    }
    entries.push_back(std::move(entry));
    suggestions.push_back(says("e" + std::to_string(g)));
  }
  const PathPolicy paths(HomePaths{"/r", "/r/.local/share/Trash"});
  const Timing ms = medianMilliseconds(9, [&] {
    const VerifiedAnswer answer = verifyFolderReviewAnswer(suggestions, {}, root, entries, paths, Date::now());
    if (answer.suggestions.size() != 16) std::printf("unexpected: %zu suggestions\n", answer.suggestions.size());
  });
  report("verifying 16 suggestions over groups of 5,000", ms, 50);
}

// 3. A space tree of 1,500,000 nodes: 1,000 folders of 1,499 files under the
// home folder, ten of them big enough to be reviewed (each with big
// sub-folders of its own).
void reviewableFolders() {
  const std::string home = "/home/bench";
  SpaceNode root;
  root.path = home;
  root.name = "bench";
  for (int f = 0; f < 1000; ++f) {
    SpaceNode dir;
    dir.name = std::string("d").append(std::to_string(f));
    dir.path = home + "/" + dir.name;
    const bool big = f < 10;
    for (int i = 0; i < 1499; ++i) {
      SpaceNode child;
      child.name = std::string("c").append(std::to_string(i));
      child.path = dir.path + "/" + child.name;
      child.kind = big && i < 3 ? SpaceNode::Kind::directory : SpaceNode::Kind::file;
      child.bytes = big && i < 3 ? 6 * kGiB : kMiB;
      dir.bytes += child.bytes;
      dir.children.push_back(std::move(child));
    }
    root.bytes += dir.bytes;
    root.children.push_back(std::move(dir));
  }
  std::printf("  (%lld nodes)\n", static_cast<long long>(root.nodeCount()));
  const CatalogIndex catalogue;
  const PathPolicy paths(HomePaths{home, home + "/.local/share/Trash"});
  size_t listed = 0;
  const Timing ms = medianMilliseconds(21, [&] {
    std::vector<SpaceNode> found;
    collectReviewableFolders(root, 0, kAutomaticReviewThreshold, paths, kAutomaticReviewDepthLimit, found, catalogue);
    listed = found.size();
  });
  std::printf("  (%zu folders listed)\n", listed);
  report("collectReviewableFolders, 1,500,000 nodes", ms, 2);
}

// 4. The Ask facts of a scan with 10,000 findings; with `personalFirst`
// all but the last 16 are personal, so every finding is looked at.
void askFactsOf(bool personalFirst) {
  const std::string home = "/home/bench";
  const HomeContext context = HomeContext::of(HomePaths{home, home + "/.local/share/Trash"});
  AskScanFacts scan;
  scan.hasScanned = true;
  scan.homeBytes = 300 * kGiB;
  StorageReport storage;
  storage.totalCapacity = 1000 * kGiB;
  storage.available = 200 * kGiB;
  scan.storage = storage;
  for (int i = 0; i < 10000; ++i) {
    Finding finding;
    const bool personal = personalFirst && i < 10000 - 16;
    finding.url = home + (personal ? "/Pictures/p" : "/Projects/p") + std::to_string(i) + "/build";
    finding.physicalBytes = (10000 - i) * kMiB;
    scan.rankedFindings.push_back(std::move(finding));
  }
  const AskPathTests tests{[&](std::string_view path) { return isTrashPath(path, context); },
                           [&](const Finding& finding) { return isPersonalDataPath(finding, context); }};
  const Timing ms = medianMilliseconds(21, [&] {
    const IntelligenceFacts::Ask facts = makeAskFacts(scan, nullptr, std::nullopt, *context.paths, tests);
    if (!facts.biggestItems) std::printf("unexpected: no items\n");
  });
  report(personalFirst ? "Ask facts for 10,000 findings, the first 9,984 personal" : "Ask facts for 10,000 findings",
         ms, 5);
}

void askFacts() {
  askFactsOf(false);
  askFactsOf(true);
}

}  // namespace

// With names (pipeline, verify, folders, ask), runs only those: for profiling.
int main(int argc, char** argv) {
  const std::vector<std::pair<std::string, void (*)()>> parts{
      {"pipeline", reviewPipeline}, {"verify", verifyLargeGroups}, {"folders", reviewableFolders}, {"ask", askFacts}};
  const std::vector<std::string> wanted(argv + 1, argv + argc);
  for (const auto& [name, run] : parts)
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end()) run();
  return 0;
}
