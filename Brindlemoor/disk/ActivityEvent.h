#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "disk/DepartedApp.h"
#include "disk/GrowthRecords.h"
#include "platform/Date.h"
#include "vault/JournalEntry.h"

namespace bm {

// A piece of a title: plain text, bold or not. Titles are drawn from these
// runs as plain text, so names from the disk never act as markup.
struct TextRun {
  std::string text;
  bool bold = false;
  bool operator==(const TextRun&) const = default;
};

// A change the Activity feed noticed on its own, derived afresh from the
// growth history, the companion and the journal; never stored.
struct ActivityEvent {
  enum class Kind { grew, departed, cameBack };

  std::string id;
  Kind kind = Kind::grew;
  Date date;
  // The amounts are enclosed in "**"; `titleRuns` is the same text without
  // the markers, the amounts bold.
  std::string title;
  std::string detail;
  std::optional<std::string> appId;  // departed events only
  std::vector<std::string> targets;  // cameBack events only, ascending
  std::vector<TextRun> titleRuns;

  bool operator==(const ActivityEvent&) const = default;

  // A grew event per folder key that grew by 1 GiB or more between two
  // snapshots of one source at least 6 hours apart, the later one at most 30
  // days old (the latest such pair wins). In no particular order.
  static std::vector<ActivityEvent> growthEvents(const std::vector<FolderSnapshot>& snapshots, Date now);
  // One departed event per record found with leftovers, at most 30 days old,
  // in record order.
  static std::vector<ActivityEvent> departedEvents(const std::vector<DepartedApp>& records, Date now);
  // At most one cameBack event per journal entry of the last 60 days whose
  // cleaned targets grew back (most of each, 256 MiB and 30 % of the whole at
  // least) by a Sweep's measure a day or more later; in entry order.
  // `titles`: catalogue target identifier to title.
  static std::vector<ActivityEvent> cameBackEvents(const std::vector<JournalEntry>& entries,
                                                   const std::vector<FolderSnapshot>& snapshots,
                                                   const std::map<std::string, std::string>& titles, Date now);
};

// The date of an Activity item: "Today 3:07 PM", "Yesterday 9:12 AM", else
// "Fri, Mar 14" (the user's locale and time zone).
std::string activityDateText(Date date, Date now);

}  // namespace bm
