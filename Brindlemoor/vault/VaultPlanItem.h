#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vault/Refusal.h"

namespace bm {

// What kind of thing a checked item is. The vault assigns only
// uncataloguedLarge (allowed, not personal-looking) and obviousUserData.
enum class VaultClassification { catalogued, uncataloguedLarge, obviousUserData };

// How much confirmation an item needs; assigned together with the
// classification.
enum class VaultFriction { cataloguedLow, uncataloguedMedium, confirmOwnFiles };

// One path as the vault judged it.
struct VaultPlanItem {
  std::string requestedPath;  // after the "~" expansion of planning
  std::string resolvedPath;   // canonical; the requested path when resolution refused it
  uint64_t dev = 0;           // full 64-bit device number
  uint64_t ino = 0;
  int64_t ctimeSec = 0;
  int64_t ctimeNsec = 0;
  int64_t birthtimeSec = 0;
  int64_t birthtimeNsec = 0;
  uint64_t size = 0;
  // "dev:ino:ctimeSec:birthtimeSec:size"; empty when the identity was never
  // read. Not to be confused with the journal's device-and-inode token of an
  // object in the Trash (TrashedItem::identityToken).
  std::string vaultIdentityToken;
  uint64_t physicalBytes = 0;   // allocated bytes (a folder: its regular files, hard links once)
  uint64_t displayedBytes = 0;  // shown to the user; the base of the size tolerance
  bool isDir = false;
  std::optional<std::string> dirFingerprint;
  VaultFriction friction = VaultFriction::confirmOwnFiles;
  VaultClassification classification = VaultClassification::obviousUserData;
  std::optional<Refusal> denied;
  bool defaultSelected = false;
  std::string planNonce;
  uint64_t freeableBytes = 0;  // never above physicalBytes
  uint64_t linkedBytes = 0;    // of the rest, what hard links outside the item keep

  bool operator==(const VaultPlanItem&) const = default;
};

// The result of one planning run: one item per requested path, in request
// order, all with the plan's nonce.
struct VaultPlan {
  std::vector<VaultPlanItem> items;
  std::string planNonce;
  bool operator==(const VaultPlan&) const = default;
};

// The freeable total of some items: the allowed items' freeable bytes, each
// folded path once, paths inside another allowed path left out; saturating.
uint64_t topmostFoldedPaths(const std::vector<VaultPlanItem>& items);

}  // namespace bm

template <>
struct std::hash<bm::VaultPlanItem> {
  size_t operator()(const bm::VaultPlanItem& item) const noexcept;
};
template <>
struct std::hash<bm::VaultPlan> {
  size_t operator()(const bm::VaultPlan& plan) const noexcept;
};
