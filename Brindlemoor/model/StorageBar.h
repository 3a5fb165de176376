#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bm {

struct StorageReport;

// Which colour of the storage palette a piece of the bar takes ("Used" shares
// the home piece's).
enum class StoragePieceRole { home, apps, system, reserved, free };

struct StorageBarPiece {
  std::string label;
  uint64_t bytes = 0;
  StoragePieceRole role = StoragePieceRole::home;
  bool hatched = false;
  bool outlined = false;
  bool operator==(const StorageBarPiece&) const = default;
};

struct StorageBarInputs {
  const StorageReport* storage = nullptr;
  bool hasScanned = false;
  bool wasTruncated = false;
  bool hasSavedHome = false;  // a saved home measurement exists
  uint64_t home = 0;          // the known home footprint, 0 when unknown
  uint64_t apps = 0;          // the known applications size, 0 when unknown
  // Bytes of the volume known to lie outside the home folder; asked only when
  // a home figure exists.
  std::function<uint64_t()> outside;
  // Of `home`, what System Data counts (a swap file Linux uses there): the
  // home piece leaves it out and System holds it.
  uint64_t systemInHome = 0;
};

// The pieces of the storage bar in drawing order: "Used" or (home, "Apps",
// everything else), then "Reserved by the file system" (blocks kept back for
// root), then "Free", each only when above 0.
std::vector<StorageBarPiece> storageBarPieces(const StorageBarInputs& inputs);

}  // namespace bm
