#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fs/CloneAttributes.h"
#include "fs/ExtentLedger.h"
#include "fs/HardlinkLedger.h"

namespace bm {

// Collects the clone records of a set of files and answers how many bytes
// deleting exactly that set would free: a hard-linked file counts only when
// all its links are in the set, a clone group's shared bytes only when all
// its members are, and shared extents once when the set holds every file
// the extent ledger saw using them.
struct FreeableAccumulator {
  struct GroupKey {
    uint64_t device = 0;
    uint64_t cloneID = 0;
    bool operator==(const GroupKey&) const = default;
  };
  struct GroupKeyHash {
    size_t operator()(const GroupKey& key) const noexcept {
      return static_cast<size_t>(key.cloneID * 0x9E3779B97F4A7C15ull ^ (key.device + (key.device << 17)));
    }
  };
  struct Group {
    uint64_t members = 0;
    uint64_t references = 0;   // the largest reference count seen
    uint64_t sharedBytes = 0;  // the smallest shared byte count seen
    bool operator==(const Group&) const = default;
  };

  // What the set holds of one extent family of `extents`.
  struct FamilyShare {
    std::vector<uint64_t> inodes;
    std::vector<SharedExtent> ranges;
  };

  HardlinkLedger ledger;
  uint64_t privateTotal = 0;
  // Hard-linked files met with some of their links still outside the set:
  // their bytes stay with those links.
  std::unordered_map<HardlinkLedger::Key, uint64_t, HardlinkLedger::KeyHash> linkedOutside;
  std::unordered_map<GroupKey, Group, GroupKeyHash> groups;
  // Without a ledger shared extents never count: the lower figure.
  std::shared_ptr<const ExtentLedger> extents = ExtentLedger::published();
  std::unordered_map<size_t, FamilyShare> families;

  void add(const CloneAttributes& record);
  uint64_t freeableBytes() const;
  // The bytes deleting the set leaves in place because other hard links
  // outside it keep them.
  uint64_t linkedBytes() const;
};

}  // namespace bm
