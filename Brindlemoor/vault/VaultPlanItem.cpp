#include "vault/VaultPlanItem.h"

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
  if (item.denied) mixValue(seed, static_cast<int>(*item.denied));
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
