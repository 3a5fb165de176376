/*
 * Works out what a Sweep tile shows and what a reclaim of it takes, from byte counts per target
 * and per app. applySkipped rebuilds the current totals from measured and appBytesByTarget, which
 * it leaves untouched, so it can run again with a longer or shorter list. The queries after it
 * read those totals as they stand, so a changed skipped list has to be applied before they are
 * asked.
 */
#include "sweep/SweepTile.h"

#include <algorithm>

#include "apps/OrphanLeftoverRecords.h"
#include "base/SaturatingAdd.h"
#include "platform/Unicode.h"
#include "vault/JournalLabels.h"

namespace bm {
namespace {

const std::set<std::string>& modelTargetIds() {
  static const std::set<std::string> ids{"local_llm_models", "ml_framework_caches"};
  return ids;
}

uint64_t perTargetBytes(const SweepTile& tile, const std::string& id) {
  auto it = tile.perTarget.find(id);
  return it == tile.perTarget.end() ? 0 : it->second;
}

}  // namespace

// Records store these strings and deductMoved looks tiles up by them, so changing one would cut
// stored tiles off from their kind.
const char* SweepTile::rawValue(Kind kind) {
  switch (kind) {
    case Kind::developer:
      return "developer";
    case Kind::appCaches:
      return "appCaches";
    case Kind::installers:
      return "installers";
    case Kind::redownloads:
      return "redownloads";
    case Kind::leftovers:
      return "leftovers";
    case Kind::trash:
      return "trash";
  }
  return "";
}

std::optional<SweepTile::Kind> SweepTile::kindFromRawValue(std::string_view text) {
  // Searches allKinds, so a kind absent from that array could not be read back. The match is
  // exact, including case.
  for (Kind kind : allKinds)
    if (text == rawValue(kind)) return kind;
  return std::nullopt;
}

bool SweepTile::isTickable(Kind kind) {
  return kind != Kind::leftovers && kind != Kind::trash;
}

void SweepTile::applySkipped(const std::set<std::string>& skipped) {
  // Without measurements the loops below would set bytes to 0 and wipe a total that came from
  // elsewhere.
  if (measured.empty()) return;
  std::set<std::string> ownIds;
  for (const Target& target : targets) ownIds.insert(target.id);
  leftOut.clear();
  // The list covers every sweep, so IDs that are not among this tile's targets are dropped here.
  for (const std::string& id : skipped)
    if (ownIds.count(id)) leftOut.insert(id);

  perTarget.clear();
  bytes = 0;
  // A left-out target keeps an entry of 0. With 300 and 200 measured and the second skipped,
  // perTarget holds 300 and 0, and bytes is 300.
  for (const Target& target : targets) {
    uint64_t value = 0;
    if (!leftOut.count(target.id))
      if (auto it = measured.find(target.id); it != measured.end()) value = it->second;
    perTarget[target.id] = value;
    bytes = saturatingAdd(bytes, value);
  }

  appBytes.clear();
  for (const auto& [targetId, apps] : appBytesByTarget) {
    if (leftOut.count(targetId)) continue;
    // An app can appear under several targets, so its shares are added: 100 under one and 50 under
    // another make 150, or 100 when the second is left out.
    for (const auto& [app, appTotal] : apps) appBytes[app] = saturatingAdd(appBytes[app], appTotal);
  }

  skippedTitles.clear();
  for (const Target& target : targets) {
    if (!leftOut.count(target.id)) continue;
    // Asks measured, not perTarget, which is already 0 for a left-out target. Skipped targets that
    // held nothing are not named.
    if (auto it = measured.find(target.id); it != measured.end() && it->second > 0)
      skippedTitles.push_back(target.title);
  }
}

std::set<std::string> SweepTile::movingTargetIds() const {
  std::set<std::string> ids;
  for (const Target& target : targets) {
    if (leftOut.count(target.id)) continue;
    if (auto it = perTarget.find(target.id); it != perTarget.end() && it->second > 0) ids.insert(target.id);
  }
  return ids;
}

bool SweepTile::awaitsItemCount() const {
  return !plannedItems && (kind == Kind::developer || kind == Kind::appCaches || kind == Kind::redownloads);
}

ComesBack SweepTile::comesBack() const {
  switch (kind) {
    case Kind::installers:
      return ComesBack::downloadsAgain;
    case Kind::leftovers:
    case Kind::trash:
      return ComesBack::goneForGood;
    case Kind::developer:
    case Kind::appCaches:
    case Kind::redownloads:
      break;
  }
  // A greater ComesBack value counts as less recoverable, so the order of that enum's values
  // decides the result. Gives nothing when no target qualifies.
  auto leastRecoverable = [this](bool onlyHoldingBytes) {
    std::optional<ComesBack> worst;
    for (const Target& target : targets) {
      auto it = perTarget.find(target.id);
      if (onlyHoldingBytes && (it == perTarget.end() || it->second == 0)) continue;
      if (!worst || target.comesBack > *worst) worst = target.comesBack;
    }
    return worst;
  };
  // Targets holding bytes decide first, so an empty one cannot make the tile look worse. If none
  // holds any, all targets are asked, and a tile without targets falls back on its kind.
  if (auto worst = leastRecoverable(true)) return *worst;
  if (auto worst = leastRecoverable(false)) return *worst;
  return kind == Kind::redownloads ? ComesBack::downloadsAgain : ComesBack::rebuildsHere;
}

bool SweepTile::isModelsOnly() const {
  // Stays false when no target holds bytes, so an empty tile does not pass as models only.
  bool any = false;
  for (const Target& target : targets) {
    if (perTargetBytes(*this, target.id) == 0) continue;
    if (!modelTargetIds().count(target.id)) return false;
    any = true;
  }
  return any;
}

std::vector<std::string> SweepTile::topTargetTitles() const {
  // This local list hides the member of the same name. Its amounts come from perTarget, so
  // left-out targets do not appear.
  std::vector<const Target*> measured;
  for (const Target& target : targets)
    if (perTargetBytes(*this, target.id) > 0) measured.push_back(&target);
  std::stable_sort(measured.begin(), measured.end(), [&](const Target* a, const Target* b) {
    return perTargetBytes(*this, a->id) > perTargetBytes(*this, b->id);
  });
  std::vector<std::string> titles;
  for (size_t i = 0; i < measured.size() && i < 3; ++i) titles.push_back(measured[i]->title);
  return titles;
}

int64_t SweepTile::appCount() const {
  int64_t count = 0;
  // Without a per-app split the targets stand in for apps: one that lists several apps still
  // counts once.
  if (appBytes.empty()) {
    for (const Target& target : targets)
      if (!target.apps.empty() && perTargetBytes(*this, target.id) > 0) ++count;
  } else {
    for (const auto& [name, bytes] : appBytes)
      if (bytes > 0 && !notApps.count(name)) ++count;
  }
  return count;
}

std::vector<std::string> SweepTile::otherSources() const {
  std::vector<std::pair<std::string, uint64_t>> others;
  if (appBytes.empty()) {
    for (const Target& target : targets)
      if (target.apps.empty() && perTargetBytes(*this, target.id) > 0)
        others.emplace_back(target.title, perTargetBytes(*this, target.id));
    // Sorting by title first lets the stable sort by size below leave equal sizes in title order.
    std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  for (const auto& [name, bytes] : appBytes)
    if (bytes > 0 && notApps.count(name)) others.emplace_back(name, bytes);
  // The map is in code-point order, so a stable sort keeps ties by name.
  std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> names;
  for (const auto& [name, bytes] : others) names.push_back(name);
  return names;
}

std::set<std::string> SweepTile::removedAppIds() const {
  // A later group of the same app stands for it, as on the Apps list.
  std::map<std::string, uint64_t> left;
  // Assigns, does not add: groups of 900 and then 20 bytes whose IDs fold alike leave 20, and that
  // is the amount isSmallTrace judges.
  for (const SweepLeftoverGroup& group : orphans) left[foldedForComparison(group.appId)] = group.bytes;
  std::set<std::string> apps;
  for (const auto& [app, bytes] : left)
    if (!isSmallTrace(bytes)) apps.insert(app);
  return apps;
}

int64_t SweepTile::distinctAppCount() const {
  return static_cast<int64_t>(removedAppIds().size());
}

SweepTile::LeftoversMatch SweepTile::leftoversMatch() const {
  const auto byName = [](const SweepLeftoverGroup& group) { return group.byRecordedName; };
  // With no groups both tests hold, so this one, asked first, makes byAppId the answer for an
  // empty tile.
  if (std::none_of(orphans.begin(), orphans.end(), byName)) return LeftoversMatch::byAppId;
  if (std::all_of(orphans.begin(), orphans.end(), byName)) return LeftoversMatch::byRecordedName;
  return LeftoversMatch::byEither;
}

std::vector<std::string> SweepTile::topAppNames(size_t limit) const {
  std::vector<std::pair<std::string, uint64_t>> apps;
  for (const auto& [name, appTotal] : appBytes)
    if (appTotal > 0 && !notApps.count(name)) apps.emplace_back(name, appTotal);
  // The map is already in code-point order, so a stable sort keeps ties by name.
  std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> names;
  for (size_t i = 0; i < apps.size() && i < limit; ++i) names.push_back(apps[i].first);
  return names;
}

SweepTile::ReclaimGroup SweepTile::reclaimGroup() const {
  switch (kind) {
    case Kind::developer:
      return ReclaimGroup::developer;
    case Kind::appCaches:
      return ReclaimGroup::appCaches;
    case Kind::installers:
      return ReclaimGroup::installers;
    case Kind::redownloads:
      // Depends on the current totals: leaving out the last other target that held bytes turns
      // redownloads into models. journalGroup makes the same choice, and the two must stay in
      // step.
      return isModelsOnly() ? ReclaimGroup::models : ReclaimGroup::redownloads;
    case Kind::leftovers:
      return ReclaimGroup::leftovers;
    case Kind::trash:
      break;
  }
  return ReclaimGroup::trash;
}

std::string SweepTile::journalGroup() const {
  switch (kind) {
    case Kind::developer:
      return journalLabel(JournalLabel::developer);
    case Kind::appCaches:
      return journalLabel(JournalLabel::appCaches);
    case Kind::installers:
      return journalLabel(JournalLabel::installers);
    case Kind::redownloads:
      return journalLabel(isModelsOnly() ? JournalLabel::models : JournalLabel::redownloads);
    case Kind::leftovers:
      return journalLabel(JournalLabel::leftovers);
    case Kind::trash:
      break;  // emptied, never moved
  }
  return {};
}

}  // namespace bm
