// What the app says of a reflinked tree, for comparison with what `df` sees
// when it is deleted (bench/clone-check.sh builds the trees and deletes).
//
//   bench_CloneFigures ROOT [PATH...]
//     scans ROOT as the home and prints, in bytes:
//       total      every file in full, as the space tree adds them
//       footprint  total less cloneSharedBytes: each shared byte once
//       frees      what deleting all the PATHs frees, by the freeable
//                  accumulator that the clean planner uses (0 without PATHs)
//       trusted    whether a complete scan published its extent ledger

#include <cstdio>
#include <string>
#include <vector>

#include "fs/CoreFileSystem.h"
#include "fs/FreeableAccumulator.h"
#include "fs/PathPolicy.h"
#include "scan/SpaceTreeScanner.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ROOT [PATH...]\n", argv[0]);
    return 2;
  }
  bm::SpaceTreeScanner scanner;
  scanner.paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths::ofProcess());
  scanner.options = bm::SpaceScanOptions::standard();
  scanner.budget = 3600;
  bm::SpaceScanResult result = scanner.scan(argv[1]);
  const uint64_t total = result.openScan.totalPhysicalBytes;
  const uint64_t shared = std::min(result.openScan.cloneSharedBytes, total);

  bm::FreeableAccumulator set;
  std::vector<std::string> warnings;
  for (int i = 2; i < argc; ++i)
    bm::CoreFileSystem::freeableFootprint(argv[i], std::nullopt, {}, warnings,
                                          [&](const bm::CloneAttributes& record) { set.add(record); });
  for (const std::string& warning : warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
  std::printf("total %llu\nfootprint %llu\nfrees %llu\ntrusted %s\n", static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(total - shared), static_cast<unsigned long long>(set.freeableBytes()),
              set.extents ? "yes" : "no");
  return 0;
}
