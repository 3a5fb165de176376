#pragma once

#include <cstdint>
#include <vector>

#include "disk/GrowthRecords.h"

namespace bm::test {

inline constexpr double kDay = 86400;
inline constexpr uint64_t kGiB = 1073741824ULL;
inline constexpr double kNow = 1'750'000'000;  // a fixed "now", seconds since 1970

// A reading `ago` seconds before kNow.
inline GrowthSample reading(double ago, uint64_t free, uint64_t capacity = 500 * kGiB) {
  return GrowthSample(Date{kNow - ago}, free, free, capacity);
}

// Readings every `step` seconds from `fromAgo` down to `toAgo` seconds before
// kNow, free space falling by `perDay` bytes a day from `startFree`.
inline std::vector<GrowthSample> fallingReadings(double fromAgo, double toAgo, double step, uint64_t startFree,
                                                 double perDay, uint64_t capacity = 500 * kGiB) {
  std::vector<GrowthSample> samples;
  for (double ago = fromAgo; ago >= toAgo - 1e-6; ago -= step) {
    const double elapsedDays = (fromAgo - ago) / kDay;
    samples.push_back(
        reading(ago, static_cast<uint64_t>(static_cast<double>(startFree) - perDay * elapsedDays), capacity));
  }
  return samples;
}

inline FolderSnapshot::Folder folder(const std::string& path, uint64_t bytes, const std::string& label = {}) {
  return FolderSnapshot::Folder(label.empty() ? path.substr(path.rfind('/') + 1) : label, std::nullopt, path, bytes);
}

inline FolderSnapshot snapshot(double ago, FolderSnapshot::Source source, std::vector<FolderSnapshot::Folder> folders) {
  return FolderSnapshot{Date{kNow - ago}, source, std::move(folders)};
}

}  // namespace bm::test
