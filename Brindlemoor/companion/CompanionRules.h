#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "companion/CompanionPreferences.h"
#include "disk/GrowthRecords.h"
#include "platform/Date.h"
#include "sweep/SweepStage.h"
#include "sweep/SweepTile.h"

namespace bm {

// The companion's notification kinds and answers.
namespace companionNotifications {
inline constexpr const char* leftoversCategory = "bm.leftovers";
inline constexpr const char* lowDiskCategory = "bm.lowdisk";
inline constexpr const char* digestCategory = "bm.digest";
inline constexpr const char* reviewAction = "bm.review";
inline constexpr const char* keepAction = "bm.keep";
inline constexpr const char* clickAction = "default";
inline constexpr const char* lowDiskIdentifier = "lowdisk";
inline constexpr const char* digestIdentifier = "digest";
inline constexpr const char* leftoversPrefix = "leftovers.";
}  // namespace companionNotifications

// What an answer to a companion notification does.
enum class NotificationRoute { nothing, keepLeftovers, showApps, showCleanup, showToday };

// Only a click, "bm.review" and (for leftovers) "bm.keep" act; a dismissal,
// an expiry or any other key does nothing, so closing a notification never
// brings a window up.
NotificationRoute routeNotificationAnswer(const std::string& category, const std::string& action);

// The low-disk warning: below 10 GiB free it may fire once, and it stands
// until free space is back at 15 GiB.
struct LowDiskStep {
  bool notified = false;  // the flag after this reading
  bool changed = false;   // the flag changed (save)
  bool post = false;      // post the warning now
};
inline constexpr uint64_t lowDiskWarningLevel = 10737418240ULL;
inline constexpr uint64_t lowDiskResetLevel = 16106127360ULL;
LowDiskStep lowDiskStep(bool notified, uint64_t freeBytes, bool gateOpen);

// The weekday (1 = Sunday … 7 = Saturday) and hour of a moment, local time.
struct LocalTime {
  int weekday = 1;
  int hour = 0;
};
LocalTime localTimeOf(Date date);

// Whether the weekly digest is due now: Sunday from 17:00, six days after
// the last one (a last digest dated in the future counts as none), and a
// week measured over at least six and a half days.
bool digestDue(Date now, LocalTime local, std::optional<Date> lastDigest, const std::optional<WeekGrowth>& week);

// The typical week of the three before now: the median (the upper one of
// two) of those measured over at least six and a half days, each computed
// from the readings taken at or before its end.
using WeekComputer = std::function<std::optional<WeekGrowth>(const std::vector<GrowthSample>&, Date)>;
std::optional<int64_t> typicalWeek(Date now, const std::vector<GrowthSample>& samples, const WeekComputer& compute);

// What a finished Sweep holds that is ready to go: the bytes of the build
// products, app caches and installers, and "Caches, build products".
struct ReadySweepSummary {
  uint64_t bytes = 0;
  std::string text;
  bool operator==(const ReadySweepSummary&) const = default;
};
std::optional<ReadySweepSummary> readySweepSummary(SweepStage stage, const std::vector<SweepTile>& tiles);

}  // namespace bm
