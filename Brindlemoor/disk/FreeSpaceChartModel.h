#pragma once

#include <optional>
#include <vector>

#include "disk/GrowthForecast.h"
#include "disk/GrowthMath.h"
#include "disk/GrowthRecords.h"
#include "platform/Date.h"

namespace bm {

// What the free-space chart draws: the measured line of the last 30 days cut
// around a recent jump, the jump, the newest reading, the line of the present
// pace and the axis scale. A plain value; computing it reads nothing else.
struct FreeSpaceChartModel {
  struct Segment {
    GrowthMath::Point from, to;
    bool operator==(const Segment&) const = default;
  };

  static constexpr double window = 2592000;           // 30 days
  static constexpr double axisFloor = 21474836480.0;  // 20 GiB

  bool hasData = false;  // at least a day of readings
  ForecastStatus status;
  std::vector<std::vector<GrowthMath::Point>> segments;
  std::optional<Segment> jump;  // from the reading before to the reading after
  std::optional<GrowthMath::Point> last;
  std::optional<Segment> forecastLine;
  Date domainStart, domainEnd;
  double yMax = axisFloor;
  std::vector<double> yTicks;

  // `window`: the readings dated within the 30 days up to now, oldest first.
  static FreeSpaceChartModel make(const std::vector<GrowthSample>& window, const ForecastStatus& status, Date now);
  // At most 60 medians plus the first and last readings themselves.
  static std::vector<GrowthMath::Point> linePoints(const std::vector<GrowthSample>& readings);
  // The first of 5, 10, 20, 25, 50, 100, 200, 250, 500 and 1,000 GiB that is
  // at least `rough`; whole thousands of GiB beyond.
  static double niceStep(double rough);

  bool operator==(const FreeSpaceChartModel&) const = default;
};

}  // namespace bm
