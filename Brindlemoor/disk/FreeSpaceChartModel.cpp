/*
 * Turns readings, a forecast status and the present time into the lines, ranges and ticks of a
 * chart. After a check for enough history, linePoints thins the measured line, the forecast
 * extends it from the newest reading, and niceStep scales the axis. Readings must arrive oldest
 * first, since the first and last are taken as the limits in time.
 */
#include "disk/FreeSpaceChartModel.h"

#include <algorithm>
#include <cmath>

namespace bm {
namespace {

constexpr double gibibyte = 1073741824.0;
constexpr int slices = 60;
constexpr double jumpRecency = 86400;

GrowthMath::Point pointOf(const GrowthSample& sample) {
  return {sample.date, static_cast<double>(sample.free)};
}

}  // namespace

FreeSpaceChartModel FreeSpaceChartModel::make(const std::vector<GrowthSample>& readings, const ForecastStatus& status,
                                              Date now) {
  FreeSpaceChartModel model;
  model.status = {ForecastStatus::Collecting{0}};
  model.domainStart = now.addingSeconds(-window);
  model.domainEnd = now;
  // With less than a day of history the caller's status is not used: the model stays at
  // collecting, without lines or ticks.
  if (readings.empty() || readings.back().date.secondsSince(readings.front().date) < GrowthMath::day) return model;

  model.hasData = true;
  model.status = status;
  if (auto jump = GrowthMath::recentJump(readings, jumpRecency)) {
    const auto& [before, after] = *jump;
    model.jump = Segment{pointOf(before), pointOf(after)};
    std::vector<GrowthSample> earlier, later;
    for (const GrowthSample& s : readings) {
      // Readings strictly between the two ends of the jump fall in neither part.
      if (s.date <= before.date) earlier.push_back(s);
      if (s.date >= after.date) later.push_back(s);
    }
    for (const auto* part : {&earlier, &later})
      if (auto points = linePoints(*part); points.size() >= 2) model.segments.push_back(std::move(points));
  } else {
    model.segments.push_back(linePoints(readings));
  }
  const GrowthSample& newest = readings.back();
  model.last = pointOf(newest);

  if (const std::optional<GrowthForecast> forecast = status.forecast(); forecast && forecast->bytesPerDay < 0) {
    double days = forecast->currentFree <= forecast->threshold
                      ? 0
                      : static_cast<double>(forecast->currentFree - forecast->threshold) / -forecast->bytesPerDay;
    // With 30 GiB free, a 10 GiB threshold and 1 GiB lost a day, 20 days are cut to 14 and the
    // line ends at 16 GiB.
    days = std::max(std::min(days, 14.0), 0.5);
    const double end = std::max(0.0, static_cast<double>(newest.free) + forecast->bytesPerDay * days);
    model.forecastLine = Segment{pointOf(newest), {newest.date.addingSeconds(days * GrowthMath::day), end}};
    model.domainEnd = std::max(now, model.forecastLine->to.date);
  }

  double largest = 0;
  for (const GrowthSample& s : readings) largest = std::max(largest, static_cast<double>(s.free));
  // A largest reading of 100 GiB gives a top of 112, a rough step of 37.3, a step of 50 and ticks
  // at 0, 50, 100 and 150.
  const double top = std::max(axisFloor, largest) * 1.12;
  const double step = niceStep(top / 3);
  model.yMax = std::ceil(top / step) * step;
  for (int i = 0; i * step <= model.yMax; ++i) model.yTicks.push_back(i * step);
  return model;
}

std::vector<GrowthMath::Point> FreeSpaceChartModel::linePoints(const std::vector<GrowthSample>& readings) {
  if (readings.empty()) return {};
  std::vector<GrowthMath::Point> points =
      GrowthMath::freeSpacePoints(readings, readings.front().date, readings.back().date, slices);
  // The medians need not fall on the end readings, which are added so that the line spans them
  // all.
  if (points.empty() || points.front().date != readings.front().date)
    points.insert(points.begin(), pointOf(readings.front()));
  if (points.back().date != readings.back().date) points.push_back(pointOf(readings.back()));
  return points;
}

double FreeSpaceChartModel::niceStep(double rough) {
  for (double steps : {5, 10, 20, 25, 50, 100, 200, 250, 500, 1000})
    if (steps * gibibyte >= rough) return steps * gibibyte;
  return std::ceil(rough / (1000 * gibibyte)) * 1000 * gibibyte;
}

}  // namespace bm
