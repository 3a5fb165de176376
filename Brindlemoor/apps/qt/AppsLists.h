#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/AppRecords.h"
#include "apps/LeftoverModel.h"
#include "apps/UninstallService.h"
#include "apps/qt/AppsScreenValues.h"
#include "platform/Date.h"

namespace bm::appsLists {

// The rules by which the Apps screen orders, groups and filters its apps and
// builds the lines of a detail and of a move's result. Pure functions; byte
// sums saturate.

inline constexpr double kUnusedSeconds = 15'768'000;  // half a year
inline constexpr uint64_t kBigDataBytes = 1'073'741'824;

// The bundle's bytes and its measured data.
uint64_t appTotalBytes(const InstalledApp& app);
uint64_t leftBehindBytes(const LeftBehindApp& app);

// Larger total first, whatever kind of app, equal totals by name in
// code-point order; stable.
void sortInstalledApps(std::vector<InstalledApp>& apps);

// Who removes an app Brindlemoor does not move itself (a Flatpak, a package,
// a snap): the sentence of its disabled "The app itself" line.
std::optional<std::string> whoRemovesIt(const InstalledApp& app);
// Positions of the apps by app ID folded to lower case.
std::map<std::string, std::vector<size_t>> appIndicesByBundleIdentifier(const std::vector<InstalledApp>& apps);
// Several copies of one app: each learns how many others there are; all but
// the largest (then smallest id) become secondary copies with empty data.
std::vector<InstalledApp> markCopies(std::vector<InstalledApp> apps);
// A fresh scan keeps the measurement of each app whose id and file identity
// did not change (the first of repeated ids counts).
std::vector<InstalledApp> keepMeasurements(std::vector<InstalledApp> fresh, const std::vector<InstalledApp>& previous);

bool isUnused(const InstalledApp& app, Date now);
bool hasBigData(const InstalledApp& app);

// Every left-behind app is in exactly one of these, in plan order.
struct LeftBehindLists {
  std::vector<LeftBehindApp> forList;  // not kept, 1 MiB or more
  std::vector<LeftBehindApp> small;    // not kept, under 1 MiB
  std::vector<LeftBehindApp> kept;
  uint64_t smallBytes = 0;
};
LeftBehindLists splitLeftBehind(const std::vector<LeftBehindApp>& apps, const std::set<std::string>& kept);

// The rows of a filter over the sorted installed apps.
std::vector<AppsRow> rows(AppsFilter filter, const std::vector<InstalledApp>& sortedApps, const LeftBehindLists& lists,
                          bool showSmall, Date now);

// Larger first, equal sizes by composed path; stable.
std::vector<Leftover> leftoverDetailOrder(std::vector<Leftover> leftovers);

// Where the apps screen shows its paths from: "~/…" below the home folder,
// and below a fixture's system root (the tour, tests) the system path that
// the folder stands for.
struct ShownPaths {
  std::string home;
  std::string systemRoot;  // "" on a real system
  std::string shown(const std::string& path) const;
};

// The app itself, then what it keeps, largest first. `bundleMovable` is
// false when the bundle's folder belongs to another user.
std::vector<AppsDetailItem> installedDetailItems(const InstalledApp& app,
                                                 const std::optional<LeftoverScanResult>& leftovers, bool bundleMovable,
                                                 const ShownPaths& paths);
// One line per entry of a removed app, in plan order.
std::vector<AppsDetailItem> leftBehindDetailItems(const LeftBehindApp& app, const ShownPaths& paths);

// A line is ticked when it is selectable and its default, flipped when
// toggled, is on.
bool isTicked(const AppsDetailItem& item, const std::set<std::string>& toggled);

// One line per item that moved, largest first, equal sizes by path.
std::vector<AppsMovedLine> movedLines(const std::map<std::string, std::string>& moved,
                                      const std::map<std::string, uint64_t>& bytesByPath, const ShownPaths& paths);

// The one sentence of a move's note, its paths shown as `paths` shows them.
std::string noteText(const UninstallService::Note& note, const ShownPaths& paths);
std::vector<std::string> noteTexts(const std::vector<UninstallService::Note>& notes, const ShownPaths& paths);

// A mover's report with any item whose place in the Trash is its own path
// taken out of the moves (it did not move) and told in a note instead.
UninstallService::RecycleOutcome withoutUnmoved(UninstallService::RecycleOutcome outcome);

// What a move's outcome shows. `appName` names the app; `leftovers` tells a
// move of a removed app's leftovers from an uninstall.
AppsMoveResult moveResult(const UninstallService::RecycleOutcome& outcome, const std::string& appName, bool leftovers,
                          const ShownPaths& paths);
// The work-center job's closing line, and whether it failed.
struct JobClosing {
  std::string line;
  bool failed = false;
};
JobClosing jobClosing(const UninstallService::RecycleOutcome& outcome, const ShownPaths& paths);
// The sentence of a move that moved nothing: "Nothing moved." or the notes,
// one per line.
std::string nothingMovedMessage(const UninstallService::RecycleOutcome& outcome, const ShownPaths& paths);
// What the detail says when what an installed app keeps could not be read:
// what happened (with the reader's own words in brackets) and what to do.
std::string detailFailedMessage(const std::string& appName, const std::string& detail);

// "Put back 3 items (1.2 GB)." and, when some stayed, how many.
std::string putBackNote(int64_t restored, uint64_t bytes, int64_t stayed, int64_t alreadyBack = 0);

}  // namespace bm::appsLists
