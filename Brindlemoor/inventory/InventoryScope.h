#pragma once

#include <cstddef>
#include <string>

#include "base/Uuid.h"
#include "inventory/ScanEntryID.h"

namespace bm {

// Byte limits of the inventory, counted in UTF-8.
inline constexpr size_t kInventoryMaximumPathBytes = 4096;
inline constexpr size_t kInventoryMaximumRevisionBytes = 512;

// Whether `text` is 1 to 512 bytes without a NUL byte, as revisions and
// volume identifiers must be.
bool isValidInventoryRevision(const std::string& text);

// The scope of an inventory: one root folder read under one grant and one
// policy. Valid by construction.
class InventoryScope {
 public:
  // Throws InventoryModelError::invalidScope when the root's path is over
  // 4,096 bytes or a revision is empty, over 512 bytes or holds a NUL byte.
  InventoryScope(Uuid rootID, ScanEntryID root, std::string grantRevision, std::string policyRevision);

  const Uuid& rootID() const { return rootID_; }
  const ScanEntryID& root() const { return root_; }
  const std::string& grantRevision() const { return grantRevision_; }
  const std::string& policyRevision() const { return policyRevision_; }

  // The root itself or a path below it.
  bool contains(const ScanEntryID& path) const;

  bool operator==(const InventoryScope& other) const;

 private:
  Uuid rootID_;
  ScanEntryID root_;
  std::string grantRevision_;
  std::string policyRevision_;
};

}  // namespace bm

template <>
struct std::hash<bm::InventoryScope> {
  size_t operator()(const bm::InventoryScope& scope) const noexcept;
};
