// Put Back against its floor, side by side in one run.
//
// FILES small files spread over FOLDERS folders, moved to a fixture Trash by
// the app's freedesktop Trash and journalled as the movers journal them.
// Then, in alternating rounds on fresh copies:
// - the floor: each folder opened once, then per item one renameat2
//   (RENAME_NOREPLACE) from the Trash's files/ folder to its place and one
//   unlink of its .trashinfo: the least a Put Back does;
// - the same floor with the identity check Put Back keeps: one statx of the
//   item in the Trash just before its rename;
// - Put Back as the app runs it: TrashRestore::restoreItems over the
//   journal's records (each checked against the home's policy and its
//   recorded identity, never through a link).
// Target: Put Back at most 1.2x the floor. Then the system calls per item
// of each (`strace -f -c` of a process that does only that).
//
// Usage: bench_put_back [FILES [FOLDERS [ROUNDS]]]   (defaults 2000 1 7)
//        bench_put_back --floor|--put-back HOME TRASH RECORDS   (one of them, as a process)
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchSyscalls.h"
#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "platform/FreedesktopTrash.h"
#include "vault/PutBackReason.h"
#include "vault/TrashRestore.h"

namespace {

using bench::Clock;
using bench::secondsSince;

struct Spread {
  int count = 2000;
  int folders = 1;
};

struct Moved {
  std::vector<bm::TrashedItem> items;
  std::string trash;
};

// The files below `home`, moved into `trash`, recorded as the journal does.
Moved moveFiles(const std::string& home, const std::string& trash, const Spread& spread) {
  std::vector<std::string> paths;
  for (int folder = 0; folder < spread.folders; ++folder) {
    const std::string dir = home + "/folder" + std::to_string(folder);
    std::filesystem::create_directories(dir);
    const int share = spread.count / spread.folders + (folder < spread.count % spread.folders ? 1 : 0);
    for (int i = 0; i < share; ++i) {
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

// The records, one a line, for a process of its own.
void writeRecords(const Moved& moved, const std::string& file) {
  std::ofstream out(file);
  for (const bm::TrashedItem& item : moved.items)
    out << item.originalPath << '\t' << item.trashPath << '\t' << item.identityToken << '\n';
}

Moved readRecords(const std::string& trash, const std::string& file) {
  Moved moved{{}, trash};
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find('\t'), second = line.find('\t', first + 1);
    bm::TrashedItem item;
    item.originalPath = line.substr(0, first);
    item.trashPath = line.substr(first + 1, second - first - 1);
    item.identityToken = line.substr(second + 1);
    item.bytes = 4096;
    item.group = "bench";
    moved.items.push_back(std::move(item));
  }
  return moved;
}

double floorPutBack(const Moved& moved, bool checkIdentity = false) {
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
    struct statx status;
    if (checkIdentity &&
        ::statx(files, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
      std::perror("floor statx");
    if (::renameat2(files, name.c_str(), found->second, back.c_str(), RENAME_NOREPLACE) != 0)
      std::perror("floor rename");
    ::unlinkat(info, (name + ".trashinfo").c_str(), 0);
  }
  for (const auto& [folder, fd] : folders) ::close(fd);
  ::close(files);
  ::close(info);
  return secondsSince(start);
}

double putBack(const Moved& moved, const std::string& home, bool* all = nullptr) {
  bm::FreedesktopTrash trash(moved.trash, [] { return std::vector<bm::MountEntry>{}; });
  const bm::PathPolicy policy(bm::HomePaths{home, moved.trash});
  const auto start = Clock::now();
  const bm::TrashRestoreResult result = bm::TrashRestore::restoreItems(moved.items, trash, bm::PutBackPlaces(policy));
  const double seconds = secondsSince(start);
  if (all) *all = result.restoredIDs.size() == moved.items.size();
  if (result.restoredIDs.size() != moved.items.size())
    std::printf("  put back %zu of %zu (%s)\n", result.restoredIDs.size(), moved.items.size(),
                result.reasons.empty() ? "" : bm::logText(result.reasons.front()).c_str());
  return seconds;
}

// The system calls per item of the floor and of Put Back, each in a
// process of its own on fresh files.
void callsPerItem(const char* self, const std::string& root, const Spread& spread) {
  for (const char* which : {"--floor", "--put-back"}) {
    const std::string base = root + "/calls" + which;
    const Moved moved = moveFiles(base + "/home", base + "/home/.local/share/Trash", spread);
    writeRecords(moved, base + "/records");
    const auto counted =
        bench::countSyscalls({self, which, base + "/home", moved.trash, base + "/records"}, base + "/strace.log");
    std::printf("system calls, %s: %s\n", which + 2,
                counted ? bench::perItem(*counted, spread.count).c_str() : "strace not run here");
    std::filesystem::remove_all(base);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && (std::strcmp(argv[1], "--floor") == 0 || std::strcmp(argv[1], "--put-back") == 0)) {
    const Moved moved = readRecords(argv[3], argv[4]);
    bool all = true;
    if (argv[1][2] == 'f')
      floorPutBack(moved);
    else
      putBack(moved, argv[2], &all);
    return all ? 0 : 1;
  }
  Spread spread;
  if (argc > 1) spread.count = std::max(1, std::atoi(argv[1]));
  if (argc > 2) spread.folders = std::clamp(std::atoi(argv[2]), 1, spread.count);
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  char pattern[] = "/tmp/bench-put-back-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::printf("%d files in %d folder%s; load average %.2f %.2f %.2f on %u cores\n", spread.count, spread.folders,
              spread.folders == 1 ? "" : "s", load[0], load[1], load[2], std::thread::hardware_concurrency());
  std::vector<double> floors, checkedFloors, putBacks, ratios, checkedRatios;
  for (int round = 0; round < rounds; ++round) {
    const std::string base = root + "/round" + std::to_string(round);
    const Moved forFloor = moveFiles(base + "/floor/home", base + "/floor/home/.local/share/Trash", spread);
    const Moved forChecked = moveFiles(base + "/checked/home", base + "/checked/home/.local/share/Trash", spread);
    const Moved forApp = moveFiles(base + "/app/home", base + "/app/home/.local/share/Trash", spread);
    double floor = 0, checked = 0, app = 0;
    // Which goes first turns from round to round, so none always meets a
    // warmer cache.
    for (int turn = 0; turn < 3; ++turn) {
      switch ((round + turn) % 3) {
        case 0:
          floor = floorPutBack(forFloor);
          break;
        case 1:
          checked = floorPutBack(forChecked, true);
          break;
        default:
          app = putBack(forApp, base + "/app/home");
          break;
      }
    }
    floors.push_back(floor);
    checkedFloors.push_back(checked);
    putBacks.push_back(app);
    ratios.push_back(app / floor);
    checkedRatios.push_back(app / checked);
    std::printf("round %d: floor %.4f s, floor with the identity check %.4f s, Put Back %.4f s (%.2fx; %.2fx)\n", round,
                floor, checked, app, app / floor, app / checked);
    std::filesystem::remove_all(base);
  }
  std::printf(
      "%d files: floor median %.4f s, Put Back median %.4f s, ratio median %.2fx (best %.2fx, worst %.2fx)   "
      "(<= 1.2x)   %s\n",
      spread.count, bench::median(floors), bench::median(putBacks), bench::median(ratios),
      *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
      bench::median(ratios) <= 1.2 ? "met" : "MISSED");
  std::printf("  against the floor with the identity check (median %.4f s): ratio median %.2fx\n",
              bench::median(checkedFloors), bench::median(checkedRatios));
  ::getloadavg(load, 3);
  std::printf("load average at the end %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  callsPerItem(argv[0], root, spread);
  std::filesystem::remove_all(root);
  return 0;
}
