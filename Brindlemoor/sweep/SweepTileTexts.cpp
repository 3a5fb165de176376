/*
 * Derives the names, counts and groups that describe a tile, without changing it. The amounts come
 * from perTarget, appBytes and orphans as they stand, so these must be settled first. An empty
 * appBytes switches the app queries from the per-app split to whole targets. For redownloads, the
 * models-only test decides the group, both for display and for the journal.
 */
#include <algorithm>

#include "apps/OrphanLeftoverRecords.h"
#include "platform/Unicode.h"
#include "sweep/SweepTile.h"
#include "sweep/TextPieces.h"
#include "vault/JournalLabels.h"

namespace bm {
namespace {

const std::set<std::string>& modelTargetIds() {
  static const std::set<std::string> ids{"local_llm_models", "ml_framework_caches"};
  return ids;
}

// A target without an entry counts as 0. Using find keeps the lookup from adding one, which
// operator[] would do and a const tile does not allow.
uint64_t perTargetBytes(const SweepTile& tile, const std::string& id) {
  auto it = tile.perTarget.find(id);
  return it == tile.perTarget.end() ? 0 : it->second;
}

}  // namespace

bool SweepTile::isModelsOnly() const {
  bool any = false;
  for (const Target& target : targets) {
    // Empty targets are passed over before their ID is checked: 700 bytes of models beside another
    // target at 0 is still models only, but 1 byte in that other target ends it.
    if (perTargetBytes(*this, target.id) == 0) continue;
    if (!modelTargetIds().count(target.id)) return false;
    any = true;
  }
  return any;
}

std::vector<std::string> SweepTile::topTargetTitles() const {
  // Holds pointers into targets, which stay valid because nothing here changes that vector.
  std::vector<const Target*> measured;
  for (const Target& target : targets)
    if (perTargetBytes(*this, target.id) > 0) measured.push_back(&target);
  // Sizes 5, 9, 9 and 2 give the two nines in target order, then the 5; the 2 is cut by the limit
  // of three.
  std::stable_sort(measured.begin(), measured.end(), [&](const Target* a, const Target* b) {
    return perTargetBytes(*this, a->id) > perTargetBytes(*this, b->id);
  });
  std::vector<std::string> titles;
  for (size_t i = 0; i < measured.size() && i < 3; ++i) titles.push_back(measured[i]->title);
  return titles;
}

int64_t SweepTile::appCount() const {
  int64_t count = 0;
  if (appBytes.empty()) {
    for (const Target& target : targets)
      if (!target.apps.empty() && perTargetBytes(*this, target.id) > 0) ++count;
  } else {
    // appBytes also holds entries named by a target's title; notApps tells them apart, and
    // otherSources picks up exactly those.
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
    // Targets come in catalogue order, not by name, so this pass sets the order that ties keep in
    // the sort by size.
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
  // Folded IDs are the keys, so spellings that fold alike make one app, and distinctAppCount
  // counts it once.
  for (const SweepLeftoverGroup& group : orphans) left[foldedForComparison(group.appId)] = group.bytes;
  std::set<std::string> apps;
  // Judged after the groups are merged, so the trace test sees one amount for each app.
  for (const auto& [app, bytes] : left)
    if (!isSmallTrace(bytes)) apps.insert(app);
  return apps;
}

int64_t SweepTile::distinctAppCount() const {
  return static_cast<int64_t>(removedAppIds().size());
}

SweepTile::LeftoversMatch SweepTile::leftoversMatch() const {
  const auto byName = [](const SweepLeftoverGroup& group) { return group.byRecordedName; };
  // Must come before the all_of test, which is also true for an empty list; no groups therefore
  // reads as byAppId.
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
  // A limit beyond the list gives all the names, and a limit of 0 gives none.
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
      // The same test as in journalGroup. If one changed alone, the tile would be shown under one
      // group and journalled under another.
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
  // An empty text means there is no journal group.
  return {};
}

}  // namespace bm
