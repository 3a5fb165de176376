#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "companion/CompanionStore.h"
#include "disk/GrowthForecast.h"
#include "disk/GrowthRecords.h"

namespace bm {

// The title and body of a companion notification.
struct NotificationText {
  std::string title;
  std::string body;
  bool operator==(const NotificationText&) const = default;
};

// "Your week: +2.1 GB", with the folders that grew most and how the week
// compares with a typical one.
NotificationText weeklyDigestText(const WeekGrowth& week, std::optional<int64_t> typicalWeek);
// "8.2 GB left on Data", how long the pace leaves and what can come back.
NotificationText lowDiskMessage(uint64_t freeBytes, const std::string& volumeName, const ForecastStatus& status,
                                std::optional<uint64_t> canComeBack);
// "PhotoTool went to the Trash" / "PhotoTool was removed", and what it left.
NotificationText leftoverMessage(const DepartedApp& app);

}  // namespace bm
