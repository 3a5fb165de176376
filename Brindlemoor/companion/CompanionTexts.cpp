#include "companion/CompanionTexts.h"

#include <cmath>

#include "base/ByteFormat.h"
#include "disk/GrowthTexts.h"

namespace bm {

namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += ' ';
    out += line;
  }
  return out;
}

}  // namespace

NotificationText weeklyDigestText(const WeekGrowth& week, std::optional<int64_t> typicalWeek) {
  NotificationText text;
  text.title = "Your week: " + signedByteDeltaText(week.bytes);
  std::vector<std::string> lines;
  const auto& contributors = week.contributors;
  if (!contributors.empty()) {
    const GrowthContributor& first = contributors.front();
    if (week.bytes > 0 && static_cast<double>(first.delta) >= static_cast<double>(week.bytes) * 0.5) {
      lines.push_back("Mostly " + first.label + " (" + signedByteDeltaText(first.delta) + ").");
    } else {
      std::string names;
      for (size_t i = 0; i < contributors.size() && i < 2; ++i) {
        if (i > 0) names += ", ";
        names += contributors[i].label + " " + signedByteDeltaText(contributors[i].delta);
      }
      lines.push_back("Biggest: " + names + ".");
    }
  }
  if (typicalWeek) {
    constexpr int64_t oneGiB = 1073741824;
    const int64_t t = *typicalWeek < oneGiB ? oneGiB : *typicalWeek;
    // Doubling a huge typical week would overflow; it is then surely above.
    const bool usual = t > INT64_MAX / 2 || 2 * t >= week.bytes;
    lines.push_back(usual ? "Nothing unusual."
                          : "More than usual \u2014 a typical week here is " + signedByteDeltaText(*typicalWeek) + ".");
  } else if (lines.empty()) {
    lines.push_back("Sweep now and then to see which folders grew.");
  }
  text.body = joined(lines);
  return text;
}

NotificationText lowDiskMessage(uint64_t freeBytes, const std::string& volumeName, const ForecastStatus& status,
                                std::optional<uint64_t> canComeBack) {
  NotificationText text;
  text.title = formatByteCount(freeBytes) + " left on " + volumeName;
  std::vector<std::string> lines;
  if (std::optional<GrowthForecast> forecast = status.forecast()) {
    std::optional<double> days;
    if (forecast->currentFree == 0)
      days = 0;
    else if (forecast->bytesPerDay < 0)
      days = static_cast<double>(forecast->currentFree) / -forecast->bytesPerDay;
    if (days && std::isfinite(*days) && *days >= 0 && *days < 1e15)
      lines.push_back("At this pace that\u2019s " + aboutDaysText(*days) + ".");
  }
  if (!canComeBack || *canComeBack == 0)
    lines.push_back("Open Brindlemoor to see what can come back safely.");
  else
    lines.push_back(formatByteCount(*canComeBack) + " can come back safely.");
  text.body = joined(lines);
  return text;
}

NotificationText leftoverMessage(const DepartedApp& app) {
  const std::string size = formatByteCount(app.bytes);
  const std::string where = app.places == 1 ? "1 place" : std::to_string(app.places) + " places";
  if (app.wentToTrash.value_or(false))
    return {app.name + " went to the Trash",
            "It left " + size + " behind in " + where + ". Want to look before you empty the Trash?"};
  return {app.name + " was removed", "It left " + size + " behind in " + where + ". Want to look at them?"};
}

}  // namespace bm
