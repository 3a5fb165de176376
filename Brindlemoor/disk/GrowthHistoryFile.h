#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk/GrowthRecords.h"

namespace bm {

// growth.json: {"version": 1, "samples": [{"t","f","a","c"}...],
// "snapshots": [{"date","source","folders": [{"label","key","path","bytes"}]}]},
// dates as seconds since 1970 (a reading's as whole seconds, cut toward zero).
struct GrowthHistoryStored {
  struct Sample {
    int64_t t = 0;
    uint64_t f = 0;
    uint64_t a = 0;
    uint64_t c = 0;
    bool operator==(const Sample&) const = default;
  };

  int64_t version = 1;
  std::vector<Sample> samples;
  std::vector<FolderSnapshot> snapshots;

  static Sample stored(const GrowthSample& sample);
  // "a" below "f" is raised to "f".
  static GrowthSample sample(const Sample& stored);

  bool operator==(const GrowthHistoryStored&) const = default;
};

// Compact JSON. Text that is not UTF-8 is written with U+FFFD in place of the
// bytes that are not.
std::string encodeGrowthHistory(const std::vector<GrowthSample>& samples, const std::vector<FolderSnapshot>& snapshots);
// Nothing unless every required key is there with the right type (unsigned
// integers where counts are due, "scan" or "sweep" as a source); other keys
// are ignored.
std::optional<GrowthHistoryStored> decodeGrowthHistory(const std::string& text);

}  // namespace bm
