#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/AppRecords.h"
#include "base/Uuid.h"

namespace bm {

// The values the Apps screen's model hands to its views.

// The list's filter chips, in their order.
enum class AppsFilter { all, unused, leftBehind, bigData };
inline constexpr AppsFilter allAppsFilters[] = {AppsFilter::all, AppsFilter::unused, AppsFilter::leftBehind,
                                                AppsFilter::bigData};

// The row shown in the detail: an installed app or a left-behind app, by id.
// An installed and a left-behind app with the same id are different rows.
struct AppsSelection {
  enum class Kind { installed, leftBehind };
  Kind kind = Kind::installed;
  std::string id;

  static AppsSelection installed(std::string id) { return {Kind::installed, std::move(id)}; }
  static AppsSelection leftBehind(std::string id) { return {Kind::leftBehind, std::move(id)}; }
  bool operator==(const AppsSelection&) const = default;
};

// One row of the list: an installed app, or a left-behind app with whether
// it is kept for a reinstall. Identified by its selection.
struct AppsRow {
  AppsSelection::Kind kind = AppsSelection::Kind::installed;
  InstalledApp installed;    // an installed row's app
  LeftBehindApp leftBehind;  // a left-behind row's app
  bool kept = false;         // a left-behind row's app is kept

  static AppsRow of(InstalledApp app) { return {AppsSelection::Kind::installed, std::move(app), {}, false}; }
  static AppsRow of(LeftBehindApp app, bool kept) {
    return {AppsSelection::Kind::leftBehind, {}, std::move(app), kept};
  }
  bool isInstalled() const { return kind == AppsSelection::Kind::installed; }
  AppsSelection id() const { return {kind, isInstalled() ? installed.id : leftBehind.id}; }
  bool operator==(const AppsRow&) const = default;
};

// One tickable line of the detail: the app itself, something it keeps, or
// something a removed app left. Identified by its path.
struct AppsDetailItem {
  enum class Kind { bundle, leftover, orphan };

  std::string id;  // the item's full path
  Kind kind = Kind::leftover;
  std::string displayPath;
  std::string meaning;
  std::optional<std::string> match;
  std::optional<std::string> caution;
  uint64_t bytes = 0;
  bool bytesKnown = true;  // false: no size is shown rather than a false 0 B
  bool selectable = true;
  bool defaultOn = true;
  bool isFolder = false;  // settings and data inside it go with it
  bool operator==(const AppsDetailItem&) const = default;
};

// One item a move sent to the Trash.
struct AppsMovedLine {
  std::string id;  // the path before the move
  std::string displayPath;
  std::string trashName;  // its name in the Trash
  uint64_t bytes = 0;
  bool cameBack = false;  // Put Back brought it home
  bool operator==(const AppsMovedLine&) const = default;
};

// What the last move did, shown in place of the detail. Not compared: a new
// result is always a change.
struct AppsMoveResult {
  Uuid id;
  std::string appName;
  std::string headline;
  std::string backHeadline;  // the headline once Put Back brought everything home
  int64_t movedCount = 0;
  uint64_t movedBytes = 0;
  std::optional<Uuid> journalEntryID;
  bool canPutBack = false;
  std::vector<AppsMovedLine> lines;  // largest first
  std::vector<std::string> notes;    // one sentence per item that stayed
  std::optional<std::string> putBackNote;
};

// Progress of the measuring: apps finished of apps to measure.
struct MeasuringProgress {
  int64_t done = 0;
  int64_t total = 0;
  bool operator==(const MeasuringProgress&) const = default;
};

}  // namespace bm

template <>
struct std::hash<bm::AppsSelection> {
  size_t operator()(const bm::AppsSelection& selection) const noexcept {
    const size_t kind = selection.kind == bm::AppsSelection::Kind::leftBehind ? 1 : 0;
    return std::hash<std::string>{}(selection.id) * 31 + kind;
  }
};
