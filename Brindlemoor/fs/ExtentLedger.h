#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/CloneAttributes.h"

namespace bm {

// One file's use of a physical range flagged as shared.
struct ExtentReference {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t physical = 0;
  uint64_t length = 0;
  bool operator==(const ExtentReference&) const = default;
};

// The shared extents one scan met, each file counted once: which bytes of
// the disk several files use, and how many files use each run of them.
// Overlapping ranges form one family (btrfs frees an extent only when no
// file uses any part of it; XFS frees each block when its last user goes).
// Built once, then only read, from any thread.
class ExtentLedger {
 public:
  struct Family {
    uint64_t device = 0;
    uint64_t start = 0;    // physical
    uint64_t end = 0;      // one past the last byte
    uint64_t files = 0;    // distinct files that use some of it
    size_t firstFile = 0;  // where their inodes start in the ledger
    bool operator==(const Family&) const = default;
  };

  ExtentLedger() = default;
  // `unseenDevices`: devices whose files may share extents with files the
  // scan could not see; their families never count as held by a set alone.
  ExtentLedger(std::vector<ExtentReference> references, std::vector<uint64_t> unseenDevices);

  // Bytes of all references in full, and each physical byte once: the
  // difference is what a total counting every file in full counts twice.
  uint64_t referencedBytes() const { return referenced_; }
  uint64_t occupiedBytes() const { return occupied_; }
  uint64_t repeatedBytes() const { return referenced_ - occupied_; }

  // The family holding the whole range, when the scan saw every file that
  // can use it: nothing for a range it never met or on a device where
  // others may be unseen.
  std::optional<size_t> familyOf(uint64_t device, uint64_t physical, uint64_t length) const;
  const Family& family(size_t index) const { return families_[index]; }
  size_t familyCount() const { return families_.size(); }
  // Whether the scan saw the file with this inode use the family.
  bool isUsedBy(size_t index, uint64_t inode) const;

  // The ledger of the last complete scan of the home, or none; what
  // freeable figures trust. A scan that stopped early publishes none.
  static std::shared_ptr<const ExtentLedger> published();
  static void publish(std::shared_ptr<const ExtentLedger> ledger);
  // A scan starting withdraws the last ledger, which may no longer hold;
  // the mark lets it publish its own later unless another scan has started
  // (or published) meanwhile.
  static uint64_t withdraw();
  static bool publishSince(uint64_t mark, std::shared_ptr<const ExtentLedger> ledger);

 private:
  std::vector<Family> families_;  // by device, then start
  std::vector<uint64_t> inodes_;  // each family's, sorted
  std::vector<uint64_t> unseen_;  // sorted
  uint64_t referenced_ = 0;
  uint64_t occupied_ = 0;
};

}  // namespace bm
