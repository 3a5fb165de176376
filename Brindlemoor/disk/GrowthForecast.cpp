/*
 * Judges from dated readings whether free space is running out, and converts a rate into days and
 * a date. Readings outside the 30-day window are dropped and the rest sorted; the slope fitted
 * through them then helps to pick one of four statuses. Too short a span or no slope ends in
 * collecting before the threshold is looked at.
 */
#include "disk/GrowthForecast.h"

#include <cmath>
#include <limits>

#include "disk/GrowthMath.h"

namespace bm {
namespace {

constexpr double window = 2592000;         // 30 days
constexpr double shortestSpan = 259200;    // 3 days
constexpr double slowestFill = -52428800;  // bytes a day
constexpr double farthestFill = 365;       // days

}  // namespace

double GrowthForecast::days(uint64_t untilFree) const {
  if (currentFree <= untilFree) return 0;
  // Written as a negation so that a NaN rate also gives infinity.
  if (!(bytesPerDay < 0)) return std::numeric_limits<double>::infinity();
  return static_cast<double>(currentFree - untilFree) / -bytesPerDay;
}

Date GrowthForecast::fillDate() const {
  return measuredAt.addingSeconds(daysLeft() * GrowthMath::day);
}

std::optional<GrowthForecast> ForecastStatus::forecast() const {
  if (auto filling = std::get_if<Filling>(&value)) return filling->forecast;
  if (auto below = std::get_if<BelowThreshold>(&value)) return below->forecast;
  return std::nullopt;
}

ForecastStatus computeForecastStatus(const std::vector<GrowthSample>& samples, Date now, uint64_t threshold) {
  std::vector<GrowthSample> inWindow;
  const Date start = now.addingSeconds(-window);
  for (const GrowthSample& sample : samples)
    if (sample.date >= start && sample.date <= now) inWindow.push_back(sample);
  if (inWindow.empty()) return {ForecastStatus::Collecting{0}};
  inWindow = GrowthMath::sortedByDate(std::move(inWindow));

  const GrowthSample& newest = inWindow.back();
  const double span = newest.date.secondsSince(inWindow.front().date);
  const double days = span / GrowthMath::day;
  if (!(span >= shortestSpan)) return {ForecastStatus::Collecting{days}};
  const std::optional<double> rate = GrowthMath::freeSpaceSlope(inWindow);
  if (!rate) return {ForecastStatus::Collecting{days}};

  const GrowthForecast forecast{*rate, days, newest.free, threshold, newest.date};
  // This test comes before the subtraction below, which is unsigned and would wrap.
  if (newest.free <= threshold) {
    std::optional<GrowthForecast> falling;
    if (*rate < 0) falling = forecast;
    return {ForecastStatus::BelowThreshold{newest.free, falling}};
  }
  // At 100 MiB a day, 20 GiB above the threshold lasts 204.8 days and counts as filling; 40 GiB
  // lasts 409.6 and is steady.
  if (*rate < slowestFill && static_cast<double>(newest.free - threshold) / -*rate <= farthestFill)
    return {ForecastStatus::Filling{forecast}};
  return {ForecastStatus::Steady{days}};
}

}  // namespace bm
