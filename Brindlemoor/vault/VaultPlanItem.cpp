#include "vault/VaultPlanItem.h"

#include <unordered_set>

#include "base/SaturatingAdd.h"
#include "vault/VaultRules.h"

namespace {

void mix(size_t& seed, size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

template <typename T>
void mixValue(size_t& seed, const T& value) {
  mix(seed, std::hash<T>{}(value));
}

// An absent optional mixes a 0, a present one a 1 and then its value.
template <typename T>
void mixOptional(size_t& seed, const std::optional<T>& value) {
  mix(seed, value ? 1 : 0);
  if (value) mixValue(seed, *value);
}

}  // namespace

size_t std::hash<bm::VaultPlanItem>::operator()(const bm::VaultPlanItem& item) const noexcept {
  size_t seed = 0;
  mixValue(seed, item.requestedPath);
  mixValue(seed, item.resolvedPath);
  mixValue(seed, item.dev);
  mixValue(seed, item.ino);
  mixValue(seed, item.ctimeSec);
  mixValue(seed, item.ctimeNsec);
  mixValue(seed, item.birthtimeSec);
  mixValue(seed, item.birthtimeNsec);
  mixValue(seed, item.size);
  mixValue(seed, item.vaultIdentityToken);
  mixValue(seed, item.physicalBytes);
  mixValue(seed, item.displayedBytes);
  mixValue(seed, item.isDir);
  mixOptional(seed, item.dirFingerprint);
  mixValue(seed, static_cast<int>(item.friction));
  mixValue(seed, static_cast<int>(item.classification));
  mix(seed, item.denied ? 1 : 0);
  if (item.denied) {
    mixValue(seed, static_cast<int>(item.denied->kind));
    mixValue(seed, item.denied->place ? static_cast<int>(*item.denied->place) + 1 : 0);
  }
  mixValue(seed, item.defaultSelected);
  mixValue(seed, item.planNonce);
  mixValue(seed, item.freeableBytes);
  return seed;
}

size_t std::hash<bm::VaultPlan>::operator()(const bm::VaultPlan& plan) const noexcept {
  size_t seed = 0;
  for (const bm::VaultPlanItem& item : plan.items) mix(seed, std::hash<bm::VaultPlanItem>{}(item));
  mixValue(seed, plan.planNonce);
  return seed;
}

namespace bm {

uint64_t topmostFoldedPaths(const std::vector<VaultPlanItem>& items) {
  std::vector<std::string> folded;
  for (const VaultPlanItem& item : items)
    if (!item.denied) folded.push_back(foldedPath(item.resolvedPath));
  const std::unordered_set<std::string> allowed(folded.begin(), folded.end());
  // Within another allowed path: one of its proper ancestors is allowed too.
  auto nested = [&](const std::string& path) {
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1))
      if (allowed.count(path.substr(0, slash))) return true;
    return path != "/" && path.size() > 1 && path[0] == '/' && allowed.count("/");
  };
  std::unordered_set<std::string> counted;
  uint64_t total = 0;
  size_t k = 0;
  for (const VaultPlanItem& item : items) {
    if (item.denied) continue;
    const std::string& path = folded[k++];
    if (nested(path) || !counted.insert(path).second) continue;
    total = saturatingAdd(total, item.freeableBytes);
  }
  return total;
}

}  // namespace bm
