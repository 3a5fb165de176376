/*
 * Steps the list of departed apps through its states. applyInstalledApps makes the records;
 * dueIdentifiers picks which to measure; applyLeftoverPlan turns the measurement into found,
 * nothing left or another try, and reports which to announce. It leaves records outside the due
 * set alone. Dismissing keeps the record in the list, so the same app is not recorded again until
 * prune removes it.
 */
#include "companion/DepartedApps.h"

#include <algorithm>

namespace bm::departedApps {

ReadOutcome applyInstalledApps(CompanionStore& store, std::vector<DepartedApp>& departed,
                               const InstalledAppsSnapshot& snapshot, const std::vector<Departure>& departures,
                               const std::function<bool(const std::string& path)>& uninstalledHere, Date now) {
  if (!snapshot.rootsReadable) return ReadOutcome::ignored;
  // Taken before the next line fills the list. With nothing remembered there is no earlier state
  // to compare with, so the apps are saved without records.
  const bool firstRead = store.knownApps.empty();
  store.knownApps = snapshot.apps;
  if (firstRead || departures.empty() || departures.size() > maxDeparturesPerRead) return ReadOutcome::saveOnly;
  for (const Departure& departure : departures) {
    const std::string id = lowercasedIdentifier(departure.app.appId);
    auto existing =
        std::find_if(departed.begin(), departed.end(), [&](const DepartedApp& app) { return app.id() == id; });
    if (existing != departed.end()) {
      // A dismissal outlasts installing and removing the app again; a record in another state is
      // replaced, so its sizes and notified mark do not carry over.
      if (existing->state == DepartedApp::State::dismissed) continue;
      departed.erase(existing);
    }
    DepartedApp record;
    record.appId = departure.app.appId;
    record.name = departure.app.name;
    record.path = departure.app.path;
    record.departedAt = now;
    record.nextCheck = now;
    record.wentToTrash = departure.wentToTrash;
    record.state = uninstalledHere && uninstalledHere(departure.app.path) ? DepartedApp::State::nothingLeft
                                                                          : DepartedApp::State::pending;
    departed.push_back(std::move(record));
  }
  return ReadOutcome::recorded;
}

std::set<std::string> dueIdentifiers(const std::vector<DepartedApp>& departed, Date now,
                                     std::optional<Date> lastRefresh) {
  if (lastRefresh && *lastRefresh > now) lastRefresh.reset();
  // Found leftovers are measured again once the last refresh is over 6 hours old; after 5 hours,
  // just the pending records whose time has come are due.
  const bool recent = lastRefresh && now.secondsSince(*lastRefresh) <= recheckDelay;
  std::set<std::string> due;
  for (const DepartedApp& app : departed) {
    const bool pendingDue = app.state == DepartedApp::State::pending && app.nextCheck <= now;
    const bool foundDue = app.state == DepartedApp::State::found && !recent;
    if (pendingDue || foundDue) due.insert(app.id());
  }
  return due;
}

std::vector<size_t> applyLeftoverPlan(std::vector<DepartedApp>& departed, const std::optional<OrphanLeftoverPlan>& plan,
                                      const std::set<std::string>& due, Date now) {
  // These are positions in the list, so they hold only until records are erased or moved, as by
  // prune.
  std::vector<size_t> announce;
  for (size_t i = 0; i < departed.size(); ++i) {
    DepartedApp& app = departed[i];
    const std::string id = app.id();
    if (!due.count(id) || app.state == DepartedApp::State::dismissed) continue;
    if (!plan) {
      // A failed measurement keeps the state and sizes; a pending record then waits 6 hours.
      app.nextCheck = now.addingSeconds(recheckDelay);
      continue;
    }
    auto group = std::find_if(plan->groups.begin(), plan->groups.end(),
                              [&](const OrphanLeftoverGroup& g) { return lowercasedIdentifier(g.appId) == id; });
    if (group != plan->groups.end()) {
      app.state = DepartedApp::State::found;
      app.bytes = group->totalBytes;
      app.places = static_cast<int64_t>(group->entries.size());
      // Nothing to announce about 0 bytes; a later measurement may still.
      if (!app.notified && app.bytes > 0) {
        // Marked before the caller has posted anything, so a later measurement of this record is
        // not announced again.
        app.notified = true;
        announce.push_back(i);
      }
      continue;
    }
    // Refusals for this app are weighed here. With none, the record settles as nothing left at
    // once; a recent change or an incomplete app index may pass, so those are worth another try.
    bool undecided = false;
    bool anyReason = false;
    for (const OrphanRefusedEntry& refused : plan->refused) {
      if (lowercasedIdentifier(refused.appId) != id) continue;
      anyReason = true;
      if (refused.reason == OrphanRefusal::recentlyModified || refused.reason == OrphanRefusal::appIndexIncomplete)
        undecided = true;
    }
    if (anyReason && !plan->installedAppIndexComplete) undecided = true;
    // An undecided record is retried after 6 hours until 7 days have gone by since the departure:
    // on day 6 it stays pending, at exactly 7 days it becomes nothing left.
    if (undecided && now.secondsSince(app.departedAt) < decisionWindow) {
      app.state = DepartedApp::State::pending;
      app.nextCheck = now.addingSeconds(recheckDelay);
    } else {
      app.state = DepartedApp::State::nothingLeft;
      app.bytes = 0;
      app.places = 0;
    }
  }
  return announce;
}

std::optional<DepartedApp> latestWithLeftovers(const std::vector<DepartedApp>& departed) {
  const DepartedApp* best = nullptr;
  for (const DepartedApp& app : departed)
    if (app.state == DepartedApp::State::found && app.bytes > 0 && (!best || app.departedAt > best->departedAt))
      best = &app;
  if (!best) return std::nullopt;
  return *best;
}

bool prune(std::vector<DepartedApp>& departed, Date now) {
  const Date cutoff = now.addingSeconds(-pruneAge);
  const auto before = departed.size();
  std::erase_if(departed, [&](const DepartedApp& app) { return app.departedAt < cutoff; });
  return departed.size() != before;
}

bool dismiss(std::vector<DepartedApp>& departed, const std::string& lowercasedIdentifier) {
  for (DepartedApp& app : departed) {
    if (app.id() == lowercasedIdentifier) {
      app.state = DepartedApp::State::dismissed;
      return true;
    }
  }
  return false;
}

}  // namespace bm::departedApps
