#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/ScanResult.h"
#include "cleanup/Target.h"
#include "sweep/SweepInstallerPlan.h"
#include "sweep/SweepLeftoverPlan.h"

namespace bm {

// One result tile of a Sweep: everything of one kind that can go.
struct SweepTile {
  // In tile order.
  enum class Kind { developer, appCaches, installers, redownloads, leftovers, trash };
  static constexpr std::array<Kind, 6> allKinds{Kind::developer,   Kind::appCaches, Kind::installers,
                                                Kind::redownloads, Kind::leftovers, Kind::trash};

  // "developer", "appCaches", ...: the case names, as records store them.
  static const char* rawValue(Kind kind);
  static std::optional<Kind> kindFromRawValue(std::string_view text);
  // Every kind but leftovers and trash can be ticked.
  static bool isTickable(Kind kind);

  Kind kind = Kind::developer;
  std::vector<Target> targets;  // catalogue kinds only, in catalogue order
  uint64_t bytes = 0;
  std::map<std::string, uint64_t> perTarget;  // after the skipped list: 0 for a left-out target
  std::optional<SweepInstallerPlan> installers;
  std::vector<SweepLeftoverGroup> orphans;
  // Per app name, left-out targets excluded. A path of no app counts under
  // its target's title, which `notApps` then holds (thumbnails, fonts).
  std::map<std::string, uint64_t> appBytes;
  std::set<std::string> notApps;
  std::vector<std::string> skippedTitles;    // left-out targets that measured something
  std::map<std::string, uint64_t> measured;  // per target, before anything is left out
  std::map<std::string, std::map<std::string, uint64_t>> appBytesByTarget;
  std::set<std::string> leftOut;
  uint64_t itemCount = 0;
  // Per target: the Trash items a reclaim of it makes, planned after the
  // tile landed (catalogue kinds only); none until that plan is in.
  std::optional<std::map<std::string, uint64_t>> plannedItems;
  std::vector<std::string> warnings;
  std::optional<ScanResult> scanResult;

  // Recomputes the totals of a catalogue tile for the targets left out of
  // every sweep. A tile without measured targets stays as it is.
  void applySkipped(const std::set<std::string>& skipped);
  // Targets that are not left out and hold bytes: what a reclaim starts from.
  std::set<std::string> movingTargetIds() const;
  // A catalogue tile whose items a reclaim would move are not planned yet.
  bool awaitsItemCount() const;

  // How what the tile moves comes back: for a catalogue tile what its least
  // recoverable target holding bytes declares; installers download again;
  // leftovers and the Trash are gone for good.
  ComesBack comesBack() const;
  bool rebuildsItself() const { return comesBack() == ComesBack::rebuildsHere; }

  // The group of what this tile moves, as the job line and the lists name
  // it: the kind, with redownloads told apart when they are only AI models.
  enum class ReclaimGroup { developer, appCaches, installers, models, redownloads, leftovers, trash };
  ReclaimGroup reclaimGroup() const;
  // The group its moves are journalled under (JournalLabels.h).
  std::string journalGroup() const;
  // Every target holding bytes is a local AI model store.
  bool isModelsOnly() const;
  // Titles of the measured targets, largest first (stable), at most three.
  std::vector<std::string> topTargetTitles() const;
  // The apps whose caches the tile holds: those measured above zero, or
  // without a per-app split the measured targets that belong to apps.
  int64_t appCount() const;
  // What else it holds, named by its target's title (thumbnails, font
  // caches; without a per-app split the measured targets of no app):
  // measured above zero, the biggest first, ties by name.
  std::vector<std::string> otherSources() const;
  // The removed apps that left files behind, as the Apps list counts them:
  // each app once (its identifier folded), small traces not counted.
  std::set<std::string> removedAppIds() const;
  int64_t distinctAppCount() const;
  // How the leftover groups were tied to their apps: by app ID, for a gone
  // AppImage by a name Brindlemoor recorded while it was installed, or some
  // of each.
  enum class LeftoversMatch { byAppId, byRecordedName, byEither };
  LeftoversMatch leftoversMatch() const;
  // The biggest apps first, ties by name in code-point order; never what
  // is not an app.
  std::vector<std::string> topAppNames(size_t limit) const;

  bool operator==(const SweepTile&) const = default;
};

}  // namespace bm
