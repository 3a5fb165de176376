/*
 * Derives activity events from stored records: folders that grew, apps that left something behind,
 * and cleaned targets that filled up again. The three builders are independent; each filters its
 * input by age against `now` and keeps nothing between calls. Growth compares neighbouring
 * snapshots of one source, while the came-back check sets a journal entry against a later Sweep
 * snapshot. Growth events come out in folder-key order, the others in the order of their input.
 */
#include "disk/ActivityEvent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "apps/LinuxApps.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr double kMonth = 2'592'000;      // 30 days
constexpr double kTwoMonths = 5'184'000;  // 60 days
constexpr double kDay = 86'400;
constexpr double kSixHours = 21'600;
constexpr int64_t kGiB = 1'073'741'824;
constexpr uint64_t kCameBackLeast = 268'435'456;  // 256 MiB

// The fraction is cut off, so the same snapshot date gives the same event id on each run.
std::string wholeSeconds(Date date) {
  return std::to_string(static_cast<int64_t>(std::trunc(date.secondsSince1970)));
}

// Sizes by folder key; a key met twice keeps its larger size.
std::map<std::string, uint64_t> sizesByKey(const FolderSnapshot& snapshot) {
  std::map<std::string, uint64_t> sizes;
  for (const FolderSnapshot::Folder& folder : snapshot.folders) {
    uint64_t& size = sizes[folder.key];
    size = std::max(size, folder.bytes);
  }
  return sizes;
}

// With both sizes held to the signed range, their difference cannot overflow.
int64_t cappedSigned(uint64_t bytes) {
  return static_cast<int64_t>(std::min<uint64_t>(bytes, std::numeric_limits<int64_t>::max()));
}

uint64_t saturatingSum(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

std::vector<ActivityEvent> ActivityEvent::growthEvents(const std::vector<FolderSnapshot>& snapshots, Date now) {
  std::map<std::string, ActivityEvent> byKey;
  for (FolderSnapshot::Source source : {FolderSnapshot::Source::sweep, FolderSnapshot::Source::scan}) {
    std::vector<const FolderSnapshot*> dated;
    // Snapshots dated after `now`, as a clock set back can leave them, take no part.
    for (const FolderSnapshot& snapshot : snapshots)
      if (snapshot.source == source && snapshot.date <= now) dated.push_back(&snapshot);
    std::stable_sort(dated.begin(), dated.end(),
                     [](const FolderSnapshot* a, const FolderSnapshot* b) { return a->date < b->date; });
    for (size_t i = 1; i < dated.size(); ++i) {
      const FolderSnapshot& prev = *dated[i - 1];
      const FolderSnapshot& next = *dated[i];
      // Only the later snapshot has to be within 30 days; the one it is compared with may be
      // older.
      if (now.secondsSince(next.date) > kMonth) continue;
      // Only neighbours are compared: snapshots at 0, 4 and 8 hours make two gaps of 4 hours, and
      // both are passed over.
      if (next.date.secondsSince(prev.date) < kSixHours) continue;
      const std::map<std::string, uint64_t> before = sizesByKey(prev);
      for (const FolderSnapshot::Folder& folder : next.folders) {
        const auto base = before.find(folder.key);
        // A folder the earlier snapshot did not list has no base size, so it is not reported as
        // grown from zero.
        if (base == before.end()) continue;
        const int64_t growth = cappedSigned(folder.bytes) - cappedSigned(base->second);
        if (growth < kGiB) continue;
        const auto chosen = byKey.find(folder.key);
        // An equal date does not replace the event already held, so on a tie Sweep wins over scan
        // because it is walked first.
        if (chosen != byKey.end() && chosen->second.date >= next.date) continue;
        ActivityEvent event;
        event.id = "grew:" + folder.key + ":" + wholeSeconds(next.date);
        event.kind = Kind::grew;
        event.date = next.date;
        event.name = folder.label;
        event.bytes = static_cast<uint64_t>(growth);
        byKey[folder.key] = std::move(event);
      }
    }
  }
  std::vector<ActivityEvent> events;
  events.reserve(byKey.size());
  for (auto& [key, event] : byKey) events.push_back(std::move(event));
  return events;
}

std::vector<ActivityEvent> ActivityEvent::departedEvents(const std::vector<DepartedApp>& records, Date now) {
  std::vector<ActivityEvent> events;
  for (const DepartedApp& app : records) {
    // A record counts only once its leftovers were found and have a size.
    if (app.state != DepartedApp::State::found || app.bytes == 0) continue;
    if (now.secondsSince(app.departedAt) > kMonth) continue;
    ActivityEvent event;
    event.id = "departed:" + app.appId;
    event.kind = Kind::departed;
    event.date = app.departedAt;
    event.name = app.name;
    event.bytes = app.bytes;
    event.places = app.places;
    event.wentToTrash = app.wentToTrash.value_or(false);
    event.matchedByName = isAppImageIdentifier(app.appId);
    event.appId = app.appId;
    events.push_back(std::move(event));
  }
  return events;
}

namespace {

// A target of one journal entry with the bytes cleaned from it.
struct Cleaned {
  std::string id;
  uint64_t bytes = 0;
};

// The newest Sweep snapshot that measured one of `keys` a day or more after
// `reclaimed`; the first of equal dates.
const FolderSnapshot* measuringSnapshot(const std::vector<FolderSnapshot>& snapshots, const std::set<std::string>& keys,
                                        Date reclaimed, Date now) {
  const FolderSnapshot* chosen = nullptr;
  for (const FolderSnapshot& snapshot : snapshots) {
    if (snapshot.source != FolderSnapshot::Source::sweep || snapshot.date > now) continue;
    // This also drops snapshots taken before the cleaning, whose difference is negative.
    if (snapshot.date.secondsSince(reclaimed) < kDay) continue;
    const bool measures = std::any_of(snapshot.folders.begin(), snapshot.folders.end(),
                                      [&](const FolderSnapshot::Folder& folder) { return keys.count(folder.key); });
    if (measures && (!chosen || snapshot.date > chosen->date)) chosen = &snapshot;
  }
  return chosen;
}

// Judges one journal entry by what a later Sweep measured. If 1 GiB was cleaned, 100 MiB remained
// and the folder now holds 700 MiB, then 600 MiB came back: above 256 MiB in all, and about 59% of
// what was cleaned, which passes both the 50% test for the target and the 30% test for the entry.
std::optional<ActivityEvent> cameBackEvent(const JournalEntry& entry, const std::vector<FolderSnapshot>& snapshots,
                                           const std::map<std::string, std::string>& titles, Date now) {
  if (!entry.targetBytes || !entry.targetRemainingBytes || entry.items.empty()) return std::nullopt;
  if (now.secondsSince(entry.date) > kTwoMonths) return std::nullopt;
  // A target with any item put back from the Trash is left out, since its size may have returned
  // through that and not through new growth.
  std::set<std::string> putBack;
  for (const TrashedItem& item : entry.items)
    if (item.restored && item.targetID) putBack.insert(*item.targetID);
  std::vector<Cleaned> cleaned;
  std::set<std::string> keys;
  for (const auto& [id, bytes] : *entry.targetBytes) {
    // Requiring a remaining size is what lets at() below find the key, and skipping zero bytes
    // keeps the later division from dividing by zero.
    if (!entry.targetRemainingBytes->count(id) || putBack.count(id) || bytes == 0) continue;
    cleaned.push_back({id, bytes});
    keys.insert("target:" + id);
  }
  if (cleaned.empty()) return std::nullopt;
  const FolderSnapshot* measured = measuringSnapshot(snapshots, keys, entry.date, now);
  if (!measured) return std::nullopt;
  const std::map<std::string, uint64_t> sizes = sizesByKey(*measured);

  uint64_t cleanedTotal = 0, backTotal = 0;
  std::vector<Cleaned> cameBack;
  for (const Cleaned& target : cleaned) {
    const auto size = sizes.find("target:" + target.id);
    // The chosen snapshot needs to hold only one of the targets; those it did not measure count in
    // neither total.
    if (size == sizes.end()) continue;
    // If the folder is now smaller than what the cleaning left, the smaller size is used, so the
    // subtraction gives 0 instead of wrapping.
    const uint64_t left = std::min(entry.targetRemainingBytes->at(target.id), size->second);
    // Growth beyond the cleaned amount is not counted: 3 GiB more after cleaning 1 GiB counts as 1
    // GiB back.
    const uint64_t back = std::min(size->second - left, target.bytes);
    cleanedTotal = saturatingSum(cleanedTotal, target.bytes);
    backTotal = saturatingSum(backTotal, back);
    // The half mark decides only which targets are listed; those below it still count in both
    // totals.
    if (static_cast<double>(back) / static_cast<double>(target.bytes) >= 0.5) cameBack.push_back(target);
  }
  if (backTotal < kCameBackLeast || cameBack.empty()) return std::nullopt;
  if (static_cast<double>(backTotal) / static_cast<double>(std::max<uint64_t>(cleanedTotal, 1)) < 0.3)
    return std::nullopt;

  // Rounds to whole days, so 36 hours count as 2.
  const double days = std::round(measured->date.secondsSince(entry.date) / kDay);

  // Sorted in a copy by cleaned bytes, so the names shown are those of the two largest targets.
  std::vector<Cleaned> byBytes = cameBack;
  std::stable_sort(byBytes.begin(), byBytes.end(),
                   [](const Cleaned& a, const Cleaned& b) { return a.bytes > b.bytes; });
  ActivityEvent event;
  for (size_t i = 0; i < byBytes.size() && i < 2; ++i) {
    const auto title = titles.find(byBytes[i].id);
    // A target without a title is shown by its id.
    event.names.push_back(lowercased(title != titles.end() ? title->second : byBytes[i].id));
  }
  event.id = "back:" + entry.id.uuidString();
  event.kind = ActivityEvent::Kind::cameBack;
  // The event is dated when the return was measured; the day of the cleaning is kept apart in
  // cleanedOn.
  event.date = measured->date;
  event.bytes = backTotal;
  event.cleanedOn = entry.date;
  event.cleanedBytes = cleanedTotal;
  // The measure is at least a day later; a count beyond any real one is held.
  event.days = static_cast<int>(std::clamp(days, 1.0, 1e9));
  for (const Cleaned& target : cameBack) event.targets.push_back(target.id);
  std::sort(event.targets.begin(), event.targets.end());
  return event;
}

}  // namespace

// Each entry is judged alone, so a target cleaned in two entries can appear in two events.
std::vector<ActivityEvent> ActivityEvent::cameBackEvents(const std::vector<JournalEntry>& entries,
                                                         const std::vector<FolderSnapshot>& snapshots,
                                                         const std::map<std::string, std::string>& titles, Date now) {
  std::vector<ActivityEvent> events;
  for (const JournalEntry& entry : entries)
    if (std::optional<ActivityEvent> event = cameBackEvent(entry, snapshots, titles, now))
      events.push_back(std::move(*event));
  return events;
}

}  // namespace bm
