#include "fs/HardlinkLedger.h"

#include <cstdio>
#include <cstdlib>

namespace bm {

uint64_t HardlinkLedger::countSighting(const Key& key) {
  uint64_t& count = sightings.try_emplace(key, 0).first->second;
  if (journaling_) journal_.push_back(Undo{key, count});
  if (count == UINT64_MAX) {
    // Real link counts cannot get here.
    std::fputs("HardlinkLedger: sighting count overflow\n", stderr);
    std::abort();
  }
  return ++count;
}

HardlinkLedger::Checkpoint HardlinkLedger::checkpoint() {
  journaling_ = true;
  return Checkpoint{journal_.size(), visited};
}

void HardlinkLedger::rollback(const Checkpoint& point) {
  while (journal_.size() > point.journalSize) {
    const Undo& undo = journal_.back();
    if (undo.previous == 0)
      sightings.erase(undo.key);
    else
      sightings[undo.key] = undo.previous;
    journal_.pop_back();
  }
  visited = point.visited;
}

void HardlinkLedger::commit() {
  journaling_ = false;
  journal_.clear();
}

bool HardlinkLedger::recordSighting(const FileStatus& metadata) {
  if (metadata.linkCount < 2) return true;
  return countSighting(Key{metadata.device, metadata.inode}) == 1;
}

}  // namespace bm
