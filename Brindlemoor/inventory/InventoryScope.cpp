/*
 * Checks a scope's limits once, at construction, then answers containment, equality and hashing
 * from the stored values under the canonical text rules.
 */
#include "inventory/InventoryScope.h"

#include "inventory/HashMix.h"
#include "inventory/InventoryModelError.h"
#include "inventory/PathText.h"

namespace bm {

bool isValidInventoryRevision(const std::string& text) {
  return !text.empty() && text.size() <= kInventoryMaximumRevisionBytes && text.find('\0') == std::string::npos;
}

InventoryScope::InventoryScope(Uuid rootID, ScanEntryID root, std::string grantRevision, std::string policyRevision)
    : rootID_(rootID),
      root_(std::move(root)),
      grantRevision_(std::move(grantRevision)),
      policyRevision_(std::move(policyRevision)) {
  // Reads the members, since the parameters were moved from above. The limit applies to the
  // normalised path, not its composed key; exactly 4,096 bytes still passes.
  if (root_.path().size() > kInventoryMaximumPathBytes || !isValidInventoryRevision(grantRevision_) ||
      !isValidInventoryRevision(policyRevision_))
    throw InventoryModelError::invalidScope();
}

bool InventoryScope::contains(const ScanEntryID& path) const {
  // A root /a contains /a and /a/b but not /ab, whose byte after the root is no slash.
  return path == root_ || liesBelow(path.orderKey(), root_.orderKey());
}

bool InventoryScope::operator==(const InventoryScope& other) const {
  return rootID_ == other.rootID_ && root_ == other.root_ && canonicallyEqual(grantRevision_, other.grantRevision_) &&
         canonicallyEqual(policyRevision_, other.policyRevision_);
}

}  // namespace bm

size_t std::hash<bm::InventoryScope>::operator()(const bm::InventoryScope& scope) const noexcept {
  size_t seed = 0;
  bm::hashing::mixValue(seed, scope.rootID());
  bm::hashing::mixValue(seed, scope.root());
  // Equality compares revisions canonically, so a raw byte hash could separate equal scopes.
  bm::hashing::mix(seed, bm::canonicalHash(scope.grantRevision()));
  bm::hashing::mix(seed, bm::canonicalHash(scope.policyRevision()));
  return seed;
}
