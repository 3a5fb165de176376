#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/OrphanLeftoverRecords.h"
#include "companion/CompanionStore.h"
#include "companion/InstalledAppsSnapshot.h"
#include "platform/Date.h"

namespace bm {

// How departed apps are recorded, measured and forgotten. Pure steps over
// the companion's list; the center runs them on the main thread.
namespace departedApps {

// A read in which more apps vanished than this records none of them.
inline constexpr size_t maxDeparturesPerRead = 5;
// Delay before an undecided or failed check is tried again, and the age a
// measurement must reach before found leftovers are measured again.
inline constexpr double recheckDelay = 21600;
// How long an undecided record may stay pending.
inline constexpr double decisionWindow = 604800;
// Records older than this are dropped whatever their state.
inline constexpr double pruneAge = 2592000;

enum class ReadOutcome {
  ignored,   // the folders could not be read: nothing changes
  saveOnly,  // the known apps were replaced; no record was made
  recorded,  // records were made: save, then check
};

// Applies one read of the installed apps. `uninstalledHere` tells whether an
// app path was moved to the Trash by this app's own uninstall (its record
// then starts with nothing left).
ReadOutcome applyInstalledApps(CompanionStore& store, std::vector<DepartedApp>& departed,
                               const InstalledAppsSnapshot& snapshot, const std::vector<Departure>& departures,
                               const std::function<bool(const std::string& path)>& uninstalledHere, Date now);

// The lower-cased identifiers of the records to measure now; empty when none
// is due. A last measurement dated in the future (the clock went back)
// counts as never made.
std::set<std::string> dueIdentifiers(const std::vector<DepartedApp>& departed, Date now,
                                     std::optional<Date> lastRefresh);

// Applies a measurement (nothing when it failed) to the due records.
// Returns the positions of records that now have leftovers to announce:
// found with more than 0 bytes and not announced before (they are marked).
std::vector<size_t> applyLeftoverPlan(std::vector<DepartedApp>& departed, const std::optional<OrphanLeftoverPlan>& plan,
                                      const std::set<std::string>& due, Date now);

// The most recently departed app with leftovers of more than 0 bytes; the
// earlier in the list among equals.
std::optional<DepartedApp> latestWithLeftovers(const std::vector<DepartedApp>& departed);

// Drops records that departed more than 30 days before now. True when any
// was dropped.
bool prune(std::vector<DepartedApp>& departed, Date now);

// Marks the first record of that lower-cased identifier dismissed. False
// when none matched.
bool dismiss(std::vector<DepartedApp>& departed, const std::string& lowercasedIdentifier);

}  // namespace departedApps

}  // namespace bm
