/*
 * Counts sightings of multiply-linked files in a linear-probing hash table and can undo them back
 * to a checkpoint. recordSighting filters out singly-linked files and passes the rest to
 * countSighting, which journals the old count, when a journal is active, before raising it.
 * Rollback replays those old counts through set, where a count of 0 removes the key.
 */
#include "fs/HardlinkLedger.h"

#include <cstdio>
#include <cstdlib>

namespace bm {

// Needs a table that is not empty. The search ends because the load limit leaves free slots; in a
// table of 16 it wraps from slot 15 to slot 0.
size_t HardlinkLedger::Counts::find(const Key& key, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t at = static_cast<size_t>(hash) & mask;
  while (slots_[at].count != 0 && !(slots_[at].key == key)) at = (at + 1) & mask;
  return at;
}

// Entries are placed anew because the larger mask changes their home slots.
void HardlinkLedger::Counts::grow() {
  std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
  old.swap(slots_);
  for (const Slot& slot : old)
    if (slot.count != 0) slots_[find(slot.key, mixed(slot.key))] = slot;
}

uint64_t HardlinkLedger::Counts::add(const Key& key, uint64_t hash) {
  // With 16 slots the twelfth key still fits (48 > 48 is false) and the thirteenth doubles the
  // table. An empty table grows here too, before find needs it.
  if ((used_ + 1) * 4 > slots_.size() * 3) grow();
  Slot& slot = slots_[find(key, hash)];
  if (slot.count == 0) {
    slot.key = key;
    ++used_;
  } else if (slot.count == UINT64_MAX) {
    // Real link counts cannot get here.
    std::fputs("HardlinkLedger: sighting count overflow\n", stderr);
    std::abort();
  }
  return ++slot.count;
}

uint64_t HardlinkLedger::Counts::of(const Key& key) const {
  return slots_.empty() ? 0 : slots_[find(key, mixed(key))].count;
}

void HardlinkLedger::Counts::set(const Key& key, uint64_t count) {
  if (count == 0) {
    if (slots_.empty()) return;
    const size_t at = find(key, mixed(key));
    if (slots_[at].count != 0) eraseAt(at);
    return;
  }
  if ((used_ + 1) * 4 > slots_.size() * 3) grow();
  Slot& slot = slots_[find(key, mixed(key))];
  if (slot.count == 0) {
    slot.key = key;
    ++used_;
  }
  slot.count = count;
}

// Backward-shift deletion: the keys after the hole that probed past it move
// up, so every key stays reachable from its home slot with no tombstones.
void HardlinkLedger::Counts::eraseAt(size_t at) {
  const size_t mask = slots_.size() - 1;
  for (size_t next = (at + 1) & mask; slots_[next].count != 0; next = (next + 1) & mask) {
    const size_t home = static_cast<size_t>(mixed(slots_[next].key)) & mask;
    // An entry moves only if its home is not between the hole and itself. With the hole at 3 and
    // an entry at 5, home 2 moves it (3 >= 2), while home 4 keeps it (1 >= 2 fails).
    if (((next - home) & mask) >= ((next - at) & mask)) {
      slots_[at] = slots_[next];
      at = next;
    }
  }
  slots_[at].count = 0;
  --used_;
}

bool HardlinkLedger::Counts::operator==(const Counts& other) const {
  if (used_ != other.used_) return false;
  for (const Slot& slot : slots_)
    if (slot.count != 0 && other.of(slot.key) != slot.count) return false;
  return true;
}

uint64_t HardlinkLedger::countSighting(const Key& key) {
  if (journaling_) journal_.push_back(Undo{key, sightings.of(key)});
  return sightings.add(key);
}

HardlinkLedger::Checkpoint HardlinkLedger::checkpoint() {
  journaling_ = true;
  return Checkpoint{journal_.size(), visited};
}

void HardlinkLedger::rollback(const Checkpoint& point) {
  // Newest first: a key seen twice since the checkpoint goes back to 1, then to 0. The journal
  // stays active afterwards.
  while (journal_.size() > point.journalSize) {
    const Undo& undo = journal_.back();
    sightings.set(undo.key, undo.previous);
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
