/*
 * Merges the journal's reclaims with the changes derived from snapshots, departed apps and that
 * same journal into one dated list. The three event builders run first, then entries and events
 * are wrapped as rows and sorted together, newest first. The titles come from the caller;
 * catalogTitles builds a map of the right shape.
 */
#include "disk/ActivityFeed.h"

#include <algorithm>

#include "cleanup/Catalog.h"

namespace bm {

std::string ActivityItem::id() const {
  return isEntry() ? entry().id.uuidString() : event().id;
}

Date ActivityItem::date() const {
  return isEntry() ? entry().date : event().date;
}

std::vector<ActivityItem> makeActivityItems(const std::vector<JournalEntry>& entries,
                                            const std::vector<FolderSnapshot>& snapshots,
                                            const std::vector<DepartedApp>& departed,
                                            const std::map<std::string, std::string>& titles, Date now) {
  std::vector<ActivityEvent> events = ActivityEvent::growthEvents(snapshots, now);
  for (ActivityEvent& event : ActivityEvent::departedEvents(departed, now)) events.push_back(std::move(event));
  for (ActivityEvent& event : ActivityEvent::cameBackEvents(entries, snapshots, titles, now))
    events.push_back(std::move(event));
  auto newestFirst = [](const auto& a, const auto& b) { return a.date > b.date; };
  std::stable_sort(events.begin(), events.end(), newestFirst);

  std::vector<ActivityItem> items;
  items.reserve(entries.size() + events.size());
  // An entry without items gets no row, though cameBackEvents above was given it too.
  for (const JournalEntry& entry : entries)
    if (!entry.items.empty()) items.push_back({entry});
  for (ActivityEvent& event : events) items.push_back({std::move(event)});
  // The sort must be stable: entries were appended first, so on an equal date they stay ahead of
  // events.
  std::stable_sort(items.begin(), items.end(),
                   [](const ActivityItem& a, const ActivityItem& b) { return a.date() > b.date(); });
  return items;
}

std::map<std::string, std::string> catalogTitles() {
  std::map<std::string, std::string> titles;
  for (const Target& target : catalogTargets(DistributionMode::direct)) titles.emplace(target.id, target.title);
  return titles;
}

}  // namespace bm
