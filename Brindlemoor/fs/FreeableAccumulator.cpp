#include "fs/FreeableAccumulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/SaturatingAdd.h"

namespace bm {

void FreeableAccumulator::add(const CloneAttributes& record) {
  if (record.linkCount >= 2 && ledger.countSighting({record.device, record.inode}) != record.linkCount) return;
  privateTotal = saturatingAdd(privateTotal, record.privateBytes);
  if (!record.cloneID || record.cloneRefCount < 2) return;
  uint64_t shared = record.allocatedBytes > record.privateBytes ? record.allocatedBytes - record.privateBytes : 0;
  auto [it, inserted] =
      groups.try_emplace(GroupKey{record.device, *record.cloneID}, Group{0, record.cloneRefCount, shared});
  Group& group = it->second;
  if (group.members == UINT64_MAX) {
    std::fputs("FreeableAccumulator: member count overflow\n", stderr);
    std::abort();
  }
  ++group.members;
  group.references = std::max<uint64_t>(group.references, record.cloneRefCount);
  group.sharedBytes = std::min(group.sharedBytes, shared);
}

uint64_t FreeableAccumulator::freeableBytes() const {
  uint64_t total = privateTotal;
  for (const auto& [key, group] : groups)
    if (group.members >= group.references) total = saturatingAdd(total, group.sharedBytes);
  return total;
}

}  // namespace bm
