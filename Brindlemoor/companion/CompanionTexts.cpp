/*
 * Works out the facts behind the weekly digest and the low-disk notice, returning them as structs
 * rather than sentences.
 */
#include "companion/CompanionTexts.h"

#include <algorithm>
#include <cmath>

namespace bm {

WeeklyDigest weeklyDigest(const WeekGrowth& week, std::optional<int64_t> typicalWeek) {
  WeeklyDigest digest;
  digest.bytes = week.bytes;
  const auto& contributors = week.contributors;
  if (!contributors.empty()) {
    const GrowthContributor& first = contributors.front();
    // One folder leads when it made up at least half the growth: 5 of 10 GiB is mostly, 4 of 10 is
    // biggest.
    if (week.bytes > 0 && static_cast<double>(first.delta) >= static_cast<double>(week.bytes) * 0.5) {
      digest.lead = WeeklyDigest::Lead::mostly;
      digest.named = {first};
    } else {
      digest.lead = WeeklyDigest::Lead::biggest;
      digest.named.assign(contributors.begin(), contributors.begin() + std::min<size_t>(contributors.size(), 2));
    }
  }
  if (typicalWeek) {
    constexpr int64_t oneGiB = 1073741824;
    // A typical week under 1 GiB counts as 1 GiB: with 200 MiB typical, 2 GiB is still usual and 3
    // GiB is more, while the digest reports the real 200 MiB.
    const int64_t t = *typicalWeek < oneGiB ? oneGiB : *typicalWeek;
    // Doubling a huge typical week would overflow; it is then surely above.
    const bool usual = t > INT64_MAX / 2 || 2 * t >= week.bytes;
    digest.compared = usual ? WeeklyDigest::Compared::usual : WeeklyDigest::Compared::moreThanUsual;
    if (!usual) digest.typicalWeek = *typicalWeek;
  }
  return digest;
}

LowDiskNotice lowDiskNotice(uint64_t freeBytes, const std::string& volumeName, const ForecastStatus& status,
                            std::optional<uint64_t> canComeBack) {
  LowDiskNotice notice{freeBytes, volumeName, std::nullopt, canComeBack.value_or(0)};
  if (std::optional<GrowthForecast> forecast = status.forecast()) {
    std::optional<double> days;
    if (forecast->currentFree == 0)
      days = 0;
    else if (forecast->bytesPerDay < 0)
      days = static_cast<double>(forecast->currentFree) / -forecast->bytesPerDay;
    // With 100 GiB free and 10 GiB lost a day this is 10 days; without a forecast, or with space
    // free and none being lost, pace stays empty.
    if (days && std::isfinite(*days) && *days >= 0 && *days < 1e15) notice.pace = aboutDays(*days);
  }
  return notice;
}

}  // namespace bm
