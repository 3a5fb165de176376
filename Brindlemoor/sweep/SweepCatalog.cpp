#include "sweep/SweepCatalog.h"

#include <algorithm>

#include "base/SaturatingAdd.h"

namespace bm {
namespace {

void keepLargest(std::map<std::string, uint64_t>& map, const std::string& key, uint64_t bytes) {
  auto [it, inserted] = map.emplace(key, bytes);
  if (!inserted) it->second = std::max(it->second, bytes);
}

}  // namespace

std::optional<SweepTile::Kind> sweepKindOfTarget(const Target& target) {
  if (!target.shelf) return std::nullopt;
  switch (*target.shelf) {
    case SweepShelf::developer:
      return SweepTile::Kind::developer;
    case SweepShelf::appCaches:
      return SweepTile::Kind::appCaches;
    case SweepShelf::redownloads:
      return SweepTile::Kind::redownloads;
  }
  return std::nullopt;
}

std::vector<Target> targetsOfKind(const std::vector<Target>& catalog, SweepTile::Kind kind) {
  std::vector<Target> copy = catalog;
  for (Target& target : copy) target.enabled = sweepKindOfTarget(target) == kind;
  return copy;
}

std::map<std::string, uint64_t> largestBytesPerTarget(const ScanResult& result) {
  std::map<std::string, uint64_t> bytes;
  for (const TargetSize& size : result.perTargetBytes) keepLargest(bytes, size.targetId, size.bytes);
  return bytes;
}

std::map<std::string, uint64_t> largestBytesPerPath(const ScanResult& result) {
  std::map<std::string, uint64_t> bytes;
  for (const PathSize& size : result.perPathBytes) keepLargest(bytes, size.id(), size.bytes);
  return bytes;
}

SweepTile sweepCatalogTile(SweepTile::Kind kind, const ScanResult& result, const std::vector<Target>& catalog) {
  const std::map<std::string, uint64_t> perTarget = largestBytesPerTarget(result);
  const std::map<std::string, uint64_t> perPath = largestBytesPerPath(result);
  SweepTile tile;
  tile.kind = kind;
  tile.itemCount = result.itemCount;
  tile.warnings = result.warnings;
  for (const Target& target : catalog) {
    if (sweepKindOfTarget(target) != kind) continue;
    tile.targets.push_back(target);
    auto measured = perTarget.find(target.id);
    tile.measured[target.id] = measured == perTarget.end() ? 0 : measured->second;

    std::map<std::string, std::string> appNames;
    for (const AppGroup& app : target.apps) appNames.emplace(app.id, app.name);  // the first of an id wins
    for (const PathSpec& path : target.paths) {
      if (!path.id) continue;
      auto bytes = perPath.find(target.id + "/" + *path.id);
      if (bytes == perPath.end() || bytes->second == 0) continue;
      std::string appName = target.title;
      bool ofApp = false;
      if (path.app)
        if (auto name = appNames.find(*path.app); name != appNames.end()) {
          appName = name->second;
          ofApp = true;
        }
      if (!ofApp) tile.notApps.insert(appName);
      uint64_t& slot = tile.appBytesByTarget[target.id][appName];
      slot = saturatingAdd(slot, bytes->second);
    }
  }
  tile.scanResult = result;
  tile.applySkipped({});
  return tile;
}

std::optional<ScanResult> joinCatalogParts(const std::map<SweepTile::Kind, ScanResult>& parts) {
  using Kind = SweepTile::Kind;
  std::vector<const ScanResult*> present;
  for (Kind kind : {Kind::developer, Kind::appCaches, Kind::redownloads})
    if (auto it = parts.find(kind); it != parts.end()) present.push_back(&it->second);
  if (present.empty()) return std::nullopt;

  std::map<std::string, uint64_t> perTarget;
  std::map<std::string, PathSize> perPath;
  ScanResult joined;
  for (const ScanResult* part : present) {
    for (const TargetSize& size : part->perTargetBytes) keepLargest(perTarget, size.targetId, size.bytes);
    for (const PathSize& size : part->perPathBytes) {
      auto [it, inserted] = perPath.emplace(size.id(), size);
      if (!inserted && size.bytes >= it->second.bytes) it->second = size;
    }
    joined.warnings.insert(joined.warnings.end(), part->warnings.begin(), part->warnings.end());
    for (const UnreadRoot& unread : part->unreadRoots)
      if (std::find(joined.unreadRoots.begin(), joined.unreadRoots.end(), unread) == joined.unreadRoots.end())
        joined.unreadRoots.push_back(unread);
    joined.durationMs = std::max(joined.durationMs, part->durationMs);
    joined.itemCount = saturatingAdd(joined.itemCount, part->itemCount);
  }
  for (const auto& [id, bytes] : perTarget) {
    joined.perTargetBytes.push_back({id, bytes});
    joined.totalBytes = saturatingAdd(joined.totalBytes, bytes);
  }
  for (const auto& entry : perPath) joined.perPathBytes.push_back(entry.second);
  return joined;
}

std::vector<Target> sweepTargetsForTile(const SweepTile& tile, const std::vector<Target>& catalog,
                                        const std::set<std::string>& skipped) {
  const std::set<std::string> moving = tile.movingTargetIds();
  std::vector<Target> copy = catalog;
  for (Target& target : copy) target.enabled = moving.count(target.id) && !skipped.count(target.id);
  return copy;
}

}  // namespace bm
