#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "disk/ActivityEvent.h"
#include "vault/JournalEntry.h"

namespace bm {

// One row of the Activity feed: a reclaim of the journal or a noticed change.
struct ActivityItem {
  std::variant<JournalEntry, ActivityEvent> content;

  bool isEntry() const { return std::holds_alternative<JournalEntry>(content); }
  const JournalEntry& entry() const { return std::get<JournalEntry>(content); }
  const ActivityEvent& event() const { return std::get<ActivityEvent>(content); }
  // The entry's identifier in upper-case text, or the event's id.
  std::string id() const;
  Date date() const;
  bool operator==(const ActivityItem&) const = default;
};

// The feed, newest first: the journal's entries that hold items and the
// events built from the snapshots, the departed apps and all the entries,
// with one `now`. Equal dates keep entries before events, the journal's
// order among entries, and growth, departed, came-back order among events.
std::vector<ActivityItem> makeActivityItems(const std::vector<JournalEntry>& entries,
                                            const std::vector<FolderSnapshot>& snapshots,
                                            const std::vector<DepartedApp>& departed,
                                            const std::map<std::string, std::string>& titles, Date now);

// Catalogue target identifier to title, the first title of an identifier
// met twice standing.
std::map<std::string, std::string> catalogTitles();

}  // namespace bm
