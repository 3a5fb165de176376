#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "disk/GrowthRecords.h"
#include "platform/Date.h"

namespace bm {

// Where free space is heading, from the fitted trend.
struct GrowthForecast {
  double bytesPerDay = 0;  // negative while free space falls
  double basisDays = 0;    // days between the oldest and the newest reading used
  uint64_t currentFree = 0;
  uint64_t threshold = 0;
  Date measuredAt;

  // Days until free space reaches the threshold: 0 when it is there already,
  // infinity when free space is not falling.
  double daysLeft() const { return days(threshold); }
  double days(uint64_t untilFree) const;
  // measuredAt plus daysLeft (infinitely far when not falling).
  Date fillDate() const;

  bool operator==(const GrowthForecast&) const = default;
};

// Whether the disk is filling up.
struct ForecastStatus {
  // Too little history: how many days the usable readings span so far.
  struct Collecting {
    double daysSoFar = 0;
    bool operator==(const Collecting&) const = default;
  };
  // Not filling: the days the judgement rests on.
  struct Steady {
    double basisDays = 0;
    bool operator==(const Steady&) const = default;
  };
  // Falling by more than 50 MiB a day and reaching the threshold within a year.
  struct Filling {
    GrowthForecast forecast;
    bool operator==(const Filling&) const = default;
  };
  // At or under the threshold; the forecast only while free space still falls.
  struct BelowThreshold {
    uint64_t free = 0;
    std::optional<GrowthForecast> forecast;
    bool operator==(const BelowThreshold&) const = default;
  };

  using Value = std::variant<Collecting, Steady, Filling, BelowThreshold>;
  Value value;

  // Collecting, with no days so far.
  ForecastStatus() : value(Collecting{}) {}
  ForecastStatus(Value v) : value(std::move(v)) {}

  // The forecast of filling, or of belowThreshold when it has one.
  std::optional<GrowthForecast> forecast() const;

  bool operator==(const ForecastStatus&) const = default;
};

// The level the forecast counts down to: 10 GiB ("10 GB").
inline constexpr uint64_t lowSpaceThreshold = 10737418240ULL;

// The status from the readings dated within the 30 days up to now (any
// order). Pure; any thread.
ForecastStatus computeForecastStatus(const std::vector<GrowthSample>& samples, Date now, uint64_t threshold);

}  // namespace bm
