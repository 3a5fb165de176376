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

// A change the Activity feed noticed on its own, derived afresh from the
// growth history, the companion and the journal; never stored.
struct ActivityEvent {
  enum class Kind { grew, departed, cameBack };

  std::string id;
  Kind kind = Kind::grew;
  Date date;
  // grew: the folder's label and how much it grew; departed: the app's name
  // and what it left; cameBack: what came back.
  std::string name;
  uint64_t bytes = 0;
  // departed only: where it left them, how it went, and whether it was
  // matched by its recorded name (an AppImage) rather than its app ID.
  int64_t places = 0;
  bool wentToTrash = false;
  bool matchedByName = false;
  std::optional<std::string> appId;
  // cameBack only: the reclaim's date, what it cleaned, the whole days until
  // the measure (at least 1), and the titles of the one or two biggest
  // targets that came back, lower-cased.
  Date cleanedOn;
  uint64_t cleanedBytes = 0;
  int days = 0;
  std::vector<std::string> names;
  std::vector<std::string> targets;  // ascending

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

}  // namespace bm
