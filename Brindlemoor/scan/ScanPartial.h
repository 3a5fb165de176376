#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "scan/ScanWarning.h"
#include "vault/MeasuredWalk.h"

namespace bm {

// What one worker of a home walk gathered; the workers' partials are merged
// once, at the end of the walk.
struct ScanPartial {
  struct FileNode {
    std::string path;
    uint64_t physical = 0;  // allocated bytes
    uint64_t logical = 0;   // size
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool operator==(const FileNode&) const = default;
  };

  std::vector<FileNode> topFiles;
  std::unordered_map<std::string, uint64_t> directoryTotals;  // folder path -> bytes below it
  // What lies below the folders of directoryTotals, for the vault (the
  // space scan only).
  MeasuredFolders directoryWalks;
  uint64_t totalBytes = 0;
  uint64_t cloneSharedBytes = 0;
  uint64_t nodeCount = 0;
  std::vector<ScanWarning> warnings;  // repeats allowed

  // Keeps the biggest `limit` files: appends, and trims back to `limit` only
  // when the list has doubled, so trimming stays rare.
  void recordTopFile(FileNode node, size_t limit);

  // Folds `other` in: sums, warnings and top files appended, folder totals
  // added per path. Nothing is trimmed.
  void merge(const ScanPartial& other);
  void merge(ScanPartial&& other);

  // Adds `bytes` to the total of `path` (saturating).
  void addDirectoryTotal(const std::string& path, uint64_t bytes);
  // Adds what was measured below a folder `levels` levels below `path`.
  void addDirectoryWalk(const std::string& path, const MeasuredWalk& walk, int32_t levels);

  bool operator==(const ScanPartial&) const = default;
};

// The list without repeats, each entry where it first appeared.
std::vector<std::string> orderedUnique(const std::vector<std::string>& list);

}  // namespace bm
