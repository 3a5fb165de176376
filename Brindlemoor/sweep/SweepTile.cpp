#include "sweep/SweepTile.h"

#include "base/SaturatingAdd.h"

namespace bm {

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
  for (Kind kind : allKinds)
    if (text == rawValue(kind)) return kind;
  return std::nullopt;
}

bool SweepTile::isTickable(Kind kind) {
  return kind != Kind::leftovers && kind != Kind::trash;
}

void SweepTile::applySkipped(const std::set<std::string>& skipped) {
  if (measured.empty()) return;
  std::set<std::string> ownIds;
  for (const Target& target : targets) ownIds.insert(target.id);
  leftOut.clear();
  for (const std::string& id : skipped)
    if (ownIds.count(id)) leftOut.insert(id);

  perTarget.clear();
  bytes = 0;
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
    for (const auto& [app, appTotal] : apps) appBytes[app] = saturatingAdd(appBytes[app], appTotal);
  }

  skippedTitles.clear();
  for (const Target& target : targets) {
    if (!leftOut.count(target.id)) continue;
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
  auto leastRecoverable = [this](bool onlyHoldingBytes) {
    std::optional<ComesBack> worst;
    for (const Target& target : targets) {
      auto it = perTarget.find(target.id);
      if (onlyHoldingBytes && (it == perTarget.end() || it->second == 0)) continue;
      if (!worst || target.comesBack > *worst) worst = target.comesBack;
    }
    return worst;
  };
  if (auto worst = leastRecoverable(true)) return *worst;
  if (auto worst = leastRecoverable(false)) return *worst;
  return kind == Kind::redownloads ? ComesBack::downloadsAgain : ComesBack::rebuildsHere;
}

}  // namespace bm
