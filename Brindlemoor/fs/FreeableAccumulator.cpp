/*
 * Works out how many bytes deleting a set of files would free. Records go in one at a time through
 * `add`, and the const totals are read afterwards. Private bytes are summed at once, while clone
 * groups and extent families are only gathered, because `freeableBytes` counts them when the set
 * turns out to hold every user. Families are kept by their index in `extents`, so that ledger must
 * stay the same from the first `add` to the total.
 */
#include "fs/FreeableAccumulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/SaturatingAdd.h"

namespace bm {

void FreeableAccumulator::add(const CloneAttributes& record) {
  if (record.linkCount >= 2) {
    const HardlinkLedger::Key key{record.device, record.inode};
    const uint64_t seen = ledger.countSighting(key);
    // With a link count of 3, sightings 1 and 2 leave the file waiting in `linkedOutside`;
    // sighting 3 removes it and goes on, so its bytes count once, and a fourth stops here.
    if (seen < record.linkCount) linkedOutside.try_emplace(key, record.allocatedBytes);
    if (seen != record.linkCount) return;
    linkedOutside.erase(key);
  }
  privateTotal = saturatingAdd(privateTotal, record.privateBytes);
  if (extents)
    for (const SharedExtent& extent : record.sharedExtents)
      if (std::optional<size_t> family = extents->familyOf(record.device, extent.physical, extent.length)) {
        FamilyShare& share = families[*family];
        share.inodes.push_back(record.inode);
        share.ranges.push_back(extent);
      }
  if (!record.cloneID || record.cloneRefCount < 2) return;
  // Unsigned, so a private figure above the allocated one would wrap without the test.
  uint64_t shared = record.allocatedBytes > record.privateBytes ? record.allocatedBytes - record.privateBytes : 0;
  auto [it, inserted] =
      groups.try_emplace(GroupKey{record.device, *record.cloneID}, Group{0, record.cloneRefCount, shared});
  Group& group = it->second;
  if (group.members == UINT64_MAX) {
    std::fputs("FreeableAccumulator: member count overflow\n", stderr);
    std::abort();
  }
  ++group.members;
  // Where members disagree, the highest reference count and the smallest shared size win, which
  // keeps the total low.
  group.references = std::max<uint64_t>(group.references, record.cloneRefCount);
  group.sharedBytes = std::min(group.sharedBytes, shared);
}

namespace {

// The bytes of `ranges` within [start, end), each once.
uint64_t coveredBytes(std::vector<SharedExtent> ranges, uint64_t start, uint64_t end) {
  std::sort(ranges.begin(), ranges.end(),
            [](const SharedExtent& a, const SharedExtent& b) { return a.physical < b.physical; });
  uint64_t covered = 0, reached = start;
  for (const SharedExtent& range : ranges) {
    // Starting at `reached` drops overlap: 0-100 and 50-150 with `end` 120 add 100, then 20.
    const uint64_t from = std::max(range.physical, reached);
    const uint64_t to = std::min(range.physical + range.length, end);
    if (to > from) {
      covered += to - from;
      reached = to;
    }
  }
  return covered;
}

}  // namespace

uint64_t FreeableAccumulator::freeableBytes() const {
  uint64_t total = privateTotal;
  for (const auto& [key, group] : groups)
    if (group.members >= group.references) total = saturatingAdd(total, group.sharedBytes);
  for (const auto& [index, share] : families) {
    // A family used by one file alone is shared with something the scan
    // did not see; one the set does not hold whole stays in use.
    const ExtentLedger::Family& family = extents->family(index);
    // A file is listed once per extent, so repeats must go before counting holders.
    std::vector<uint64_t> inodes = share.inodes;
    std::sort(inodes.begin(), inodes.end());
    inodes.erase(std::unique(inodes.begin(), inodes.end()), inodes.end());
    const auto held = static_cast<uint64_t>(
        std::count_if(inodes.begin(), inodes.end(), [&](uint64_t inode) { return extents->isUsedBy(index, inode); }));
    if (family.files < 2 || held < family.files) continue;
    total = saturatingAdd(total, coveredBytes(share.ranges, family.start, family.end));
  }
  return total;
}

uint64_t FreeableAccumulator::linkedBytes() const {
  uint64_t total = 0;
  for (const auto& [key, bytes] : linkedOutside) total = saturatingAdd(total, bytes);
  return total;
}

}  // namespace bm
