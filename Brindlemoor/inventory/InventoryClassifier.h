#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/InventoryObservation.h"

namespace bm {

enum class InventoryClassificationKind {
  virtualMachinePackage,
  virtualDiskImage,
  diskImage,
  archive,
  cacheNameHint,
  buildArtifactNameHint,
};

const char* toString(InventoryClassificationKind kind);
std::optional<InventoryClassificationKind> parseInventoryClassificationKind(std::string_view text);

// What an entry's name suggests, with the sentence that says how little
// that establishes.
struct InventoryClassification {
  InventoryClassificationKind kind;
  std::string reason;
  bool operator==(const InventoryClassification&) const = default;
};

namespace InventoryClassifier {

// Reads only the path's last component and the kind: files by extension,
// directories by extension and by whole name. Links and other entries get
// nothing.
std::vector<InventoryClassification> classify(const InventoryObservation& observation);

}  // namespace InventoryClassifier

}  // namespace bm

template <>
struct std::hash<bm::InventoryClassification> {
  size_t operator()(const bm::InventoryClassification& classification) const noexcept;
};
