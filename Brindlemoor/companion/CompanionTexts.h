#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk/GrowthForecast.h"
#include "disk/GrowthRecords.h"
#include "disk/GrowthTexts.h"

namespace bm {

// What the weekly digest tells: the week's growth, the folders that grew
// most and how the week compares with a typical one.
struct WeeklyDigest {
  enum class Lead { none, mostly, biggest };
  enum class Compared { unknown, usual, moreThanUsual };

  int64_t bytes = 0;
  Lead lead = Lead::none;
  // One folder for `mostly`, the first two for `biggest`.
  std::vector<GrowthContributor> named;
  Compared compared = Compared::unknown;
  int64_t typicalWeek = 0;  // when `moreThanUsual`
  bool operator==(const WeeklyDigest&) const = default;
};

WeeklyDigest weeklyDigest(const WeekGrowth& week, std::optional<int64_t> typicalWeek);

// What the low-disk notice tells: what is left, how long the pace leaves and
// what can come back (0 when nothing is known).
struct LowDiskNotice {
  uint64_t freeBytes = 0;
  std::string volumeName;
  std::optional<DaySpan> pace;
  uint64_t canComeBack = 0;
  bool operator==(const LowDiskNotice&) const = default;
};

LowDiskNotice lowDiskNotice(uint64_t freeBytes, const std::string& volumeName, const ForecastStatus& status,
                            std::optional<uint64_t> canComeBack);

}  // namespace bm
