/*
 * Holds the companion's decisions as functions of their arguments: where a notification answer
 * leads, when to warn of low disk space, when a digest is due, what a typical week's growth is and
 * what a sweep has ready. They keep no state, so the caller stores what they return and passes it
 * in next time.
 */
#include "companion/CompanionRules.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "sweep/SweepTotals.h"

namespace bm {

NotificationRoute routeNotificationAnswer(const std::string& category, const std::string& action) {
  using namespace companionNotifications;
  const bool click = action == clickAction;
  if (category == leftoversCategory) {
    if (action == keepAction) return NotificationRoute::keepLeftovers;
    return click || action == reviewAction ? NotificationRoute::showApps : NotificationRoute::nothing;
  }
  // Outside the leftovers category only a plain click leads anywhere.
  if (!click) return NotificationRoute::nothing;
  if (category == lowDiskCategory) return NotificationRoute::showCleanup;
  if (category == digestCategory) return NotificationRoute::showToday;
  return NotificationRoute::nothing;
}

LowDiskStep lowDiskStep(bool notified, uint64_t freeBytes, bool gateOpen) {
  LowDiskStep step{notified, false, false};
  // Runs even with the gate closed, so recovered space re-arms the warning. Until free space
  // reaches the reset level, a warning already given is not repeated.
  if (step.notified && freeBytes >= lowDiskResetLevel) {
    step.notified = false;
    step.changed = true;
  }
  if (!gateOpen || freeBytes >= lowDiskWarningLevel || step.notified) return step;
  step.notified = true;
  step.changed = true;
  step.post = true;
  return step;
}

LocalTime localTimeOf(Date date) {
  const time_t seconds = static_cast<time_t>(std::floor(date.secondsSince1970));
  struct tm parts {};
  localtime_r(&seconds, &parts);
  // tm_wday counts from Sunday as 0, so Sunday becomes 1 and Saturday 7.
  return LocalTime{parts.tm_wday + 1, parts.tm_hour};
}

bool digestDue(Date now, LocalTime local, std::optional<Date> lastDigest, const std::optional<WeekGrowth>& week) {
  if (local.weekday != 1 || local.hour < 17) return false;
  // 518,400 seconds are six days, so a digest sent late one Sunday does not block an earlier hour
  // the next. A last digest dated after `now` is ignored.
  if (lastDigest && *lastDigest <= now && now.secondsSince(*lastDigest) < 518400) return false;
  return week && week->span >= WeekGrowth::fullWeekSpan;
}

std::optional<int64_t> typicalWeek(Date now, const std::vector<GrowthSample>& samples, const WeekComputer& compute) {
  std::vector<int64_t> weeks;
  for (int i = 1; i <= 3; ++i) {
    // The windows end 7, 14 and 21 days before `now`, which leaves the current week out.
    const Date end = now.addingSeconds(i * -7.0 * 86400);
    std::vector<GrowthSample> before;
    for (const GrowthSample& sample : samples)
      if (sample.date <= end) before.push_back(sample);
    std::optional<WeekGrowth> week = compute(before, end);
    if (week && week->span >= WeekGrowth::fullWeekSpan) weeks.push_back(week->bytes);
  }
  if (weeks.empty()) return std::nullopt;
  std::sort(weeks.begin(), weeks.end());
  // The median of the full weeks: of three the middle one, of two the larger, as index 2 / 2 = 1.
  return weeks[weeks.size() / 2];
}

std::optional<ReadySweepSummary> readySweepSummary(SweepStage stage, const std::vector<SweepTile>& tiles) {
  if (stage != SweepStage::results) return std::nullopt;
  const uint64_t bytes = SweepTotals::readyBytes(tiles);
  bool caches = false, builds = false;
  for (const SweepTile& tile : tiles) {
    if (tile.bytes > 0 && tile.kind == SweepTile::Kind::appCaches) caches = true;
    if (tile.bytes > 0 && tile.kind == SweepTile::Kind::developer) builds = true;
  }
  if (bytes == 0) return std::nullopt;
  std::string text;
  // With both kinds present the text is "Caches, build products"; with neither it stays empty,
  // though the bytes are still returned.
  if (caches) text = "Caches";
  if (builds) text += caches ? ", build products" : "Build products";
  return ReadySweepSummary{bytes, text};
}

}  // namespace bm
