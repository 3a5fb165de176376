#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"

namespace bm {

struct SpaceNode;

// One free-space reading of the volume holding the home folder.
struct GrowthSample {
  Date date;
  uint64_t free = 0;  // the volume's available bytes
  // Free for important use, never below free; the same as free here, where
  // nothing is purged on demand (growth.json keeps both figures).
  uint64_t available = 0;
  uint64_t capacity = 0;

  GrowthSample() = default;
  // Raises `available` to `free` when it is lower.
  GrowthSample(Date date, uint64_t free, uint64_t available, uint64_t capacity);

  // capacity − available, 0 when available exceeds capacity.
  uint64_t used() const;

  bool operator==(const GrowthSample&) const = default;
};

// The sizes of a set of folders at one moment, from a home scan or a Sweep.
struct FolderSnapshot {
  enum class Source { scan, sweep };

  struct Folder {
    std::string label;
    std::string key;  // identity across snapshots: the path for a scan, "target:<id>" for a Sweep
    std::string path;
    uint64_t bytes = 0;

    Folder() = default;
    // A folder made without a key takes its path as key.
    Folder(std::string label, std::optional<std::string> key, std::string path, uint64_t bytes);

    bool operator==(const Folder&) const = default;
  };

  Date date;
  Source source = Source::scan;
  std::vector<Folder> folders;

  // Appends the qualifying child folders of `node` (directories of 256 MiB or
  // more, depth first, down to depth 3, at most 600 in all).
  static void collectFolders(const SpaceNode& node, int depth, std::vector<Folder>& folders);

  bool operator==(const FolderSnapshot&) const = default;
};

// "scan" / "sweep", exactly.
std::string_view rawValue(FolderSnapshot::Source source);
std::optional<FolderSnapshot::Source> parseFolderSnapshotSource(std::string_view text);

// One folder's share of the week's growth.
struct GrowthContributor {
  std::string label;
  std::string path;
  int64_t delta = 0;
  bool operator==(const GrowthContributor&) const = default;
};

// The growth of used space over about a week.
struct WeekGrowth {
  int64_t bytes = 0;  // negative when space came back
  Date since;         // the reading the week is measured from
  double span = 0;    // seconds from that reading to the newest one
  std::vector<GrowthContributor> contributors;

  // A span of six and a half days or more counts as a full week.
  static constexpr double fullWeekSpan = 561600;
  bool isFullWeek() const { return span >= fullWeekSpan; }

  bool operator==(const WeekGrowth&) const = default;
};

}  // namespace bm
