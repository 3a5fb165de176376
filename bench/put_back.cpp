// Put Back against its floor, side by side in one run.
//
// 1,000 small files in 10 folders, moved to a fixture Trash by the app's
// freedesktop Trash and journalled as the movers journal them. Then, in
// alternating rounds on fresh copies:
// - the floor: each folder opened once, then per item one renameat2
//   (RENAME_NOREPLACE) from the Trash's files/ folder to its place and one
//   unlink of its .trashinfo: the least a Put Back does;
// - Put Back as the app runs it: TrashRestore::restoreItems over the
//   journal's records (each checked against the home's policy and its
//   recorded identity, never through a link).
//
// Usage: bench_put_back [rounds]
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "platform/FreedesktopTrash.h"
#include "vault/PutBackReason.h"
#include "vault/TrashRestore.h"

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kFiles = 1000;
constexpr int kFolders = 10;

struct Moved {
  std::vector<bm::TrashedItem> items;
  std::string trash;
};

// kFiles files below `home`, moved into `trash`, recorded as the journal does.
Moved moveFiles(const std::string& home, const std::string& trash) {
  std::vector<std::string> paths;
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::string dir = home + "/folder" + std::to_string(folder);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < kFiles / kFolders; ++i) {
      paths.push_back(dir + "/f" + std::to_string(i) + ".txt");
      const int fd = ::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      (void)!::write(fd, "data\n", 5);
      ::close(fd);
    }
  }
  bm::FreedesktopTrash freedesktop(trash, [] { return std::vector<bm::MountEntry>{}; });
  std::map<std::string, std::string> moved;
  for (const bm::TrashMoveOutcome& outcome : freedesktop.trashItems(paths))
    if (outcome.trashedPath) moved[outcome.originalPath] = *outcome.trashedPath;
  std::map<std::string, uint64_t> sizes;
  for (const std::string& path : paths) sizes[path] = 4096;
  return {bm::trashedItemsFromMoves(moved, sizes, "bench", {}), trash};
}

double floorPutBack(const Moved& moved) {
  const auto start = Clock::now();
  const int files = ::open((moved.trash + "/files").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int info = ::open((moved.trash + "/info").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::map<std::string, int> folders;
  for (const bm::TrashedItem& item : moved.items) {
    const std::string folder = item.originalPath.substr(0, item.originalPath.rfind('/'));
    auto found = folders.find(folder);
    if (found == folders.end())
      found = folders.emplace(folder, ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)).first;
    const std::string name = item.trashPath.substr(item.trashPath.rfind('/') + 1);
    const std::string back = item.originalPath.substr(item.originalPath.rfind('/') + 1);
    if (::renameat2(files, name.c_str(), found->second, back.c_str(), RENAME_NOREPLACE) != 0)
      std::perror("floor rename");
    ::unlinkat(info, (name + ".trashinfo").c_str(), 0);
  }
  for (const auto& [folder, fd] : folders) ::close(fd);
  ::close(files);
  ::close(info);
  return secondsSince(start);
}

double putBack(const Moved& moved, const std::string& home) {
  bm::FreedesktopTrash trash(moved.trash, [] { return std::vector<bm::MountEntry>{}; });
  const bm::PathPolicy policy(bm::HomePaths{home, moved.trash});
  const auto start = Clock::now();
  const bm::TrashRestoreResult result = bm::TrashRestore::restoreItems(moved.items, trash, bm::PutBackPlaces(policy));
  const double seconds = secondsSince(start);
  if (result.restoredIDs.size() != moved.items.size())
    std::printf("  put back %zu of %zu (%s)\n", result.restoredIDs.size(), moved.items.size(),
                result.reasons.empty() ? "" : bm::logText(result.reasons.front()).c_str());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  char pattern[] = "/tmp/bench-put-back-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::printf("load average %.2f %.2f %.2f on %u cores\n", load[0], load[1], load[2],
              std::thread::hardware_concurrency());
  std::vector<double> floors, putBacks, ratios;
  for (int round = 0; round < rounds; ++round) {
    const std::string base = root + "/round" + std::to_string(round);
    const Moved forFloor = moveFiles(base + "/floor/home", base + "/floor/home/.local/share/Trash");
    const Moved forApp = moveFiles(base + "/app/home", base + "/app/home/.local/share/Trash");
    double floor = 0, app = 0;
    // Alternating which goes first, so neither always meets a warmer cache.
    if (round % 2 == 0) {
      floor = floorPutBack(forFloor);
      app = putBack(forApp, base + "/app/home");
    } else {
      app = putBack(forApp, base + "/app/home");
      floor = floorPutBack(forFloor);
    }
    floors.push_back(floor);
    putBacks.push_back(app);
    ratios.push_back(app / floor);
    std::printf("round %d: floor %.4f s, Put Back %.4f s (%.2fx)\n", round, floor, app, app / floor);
    std::filesystem::remove_all(base);
  }
  std::printf(
      "1,000 files: floor median %.4f s, Put Back median %.4f s, ratio median %.2fx (best %.2fx, worst %.2fx)\n",
      bench::median(floors), bench::median(putBacks), bench::median(ratios),
      *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  ::getloadavg(load, 3);
  std::printf("load average at the end %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::filesystem::remove_all(root);
  return 0;
}
