#include "sweep/qt/SweepReclaimResult.h"

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "platform/qt/NotifyOnChange.h"

namespace bm {

void SweepReclaimResult::clearReclaimed() {
  setReclaimedBytes(0);
  assignNotifying(this, reclaimedAt_, std::nullopt, &SweepReclaimResult::reclaimedAtChanged);
  earlierPutBackRoom_.clear();
}

void SweepReclaimResult::setReclaimingKinds(KindSet kinds) {
  assignNotifying(this, reclaimingKinds_, std::move(kinds), &SweepReclaimResult::reclaimingKindsChanged);
}

void SweepReclaimResult::begin(const Uuid& entry, uint64_t planned) {
  // The last reclaim ended and still counts in reclaimedBytes (no measuring
  // run since): a Put Back of it may yet take its share off.
  if (journalEntryID_ && reclaimedAt_)
    earlierPutBackRoom_[*journalEntryID_] = movedBytes_ - std::min(putBackDeducted_, movedBytes_);
  plannedBytes_ = planned;
  assignNotifying(this, journalEntryID_, std::optional<Uuid>(entry), &SweepReclaimResult::journalEntryIDChanged);
  assignNotifying(this, movedBytes_, 0, &SweepReclaimResult::movedBytesChanged);
  assignNotifying(this, freeableBytes_, 0, &SweepReclaimResult::freeableBytesChanged);
  assignNotifying(this, movedCount_, 0, &SweepReclaimResult::movedCountChanged);
  assignNotifying(this, movedByTile_, {}, &SweepReclaimResult::movedByTileChanged);
  assignNotifying(this, reclaimErrors_, {}, &SweepReclaimResult::reclaimErrorsChanged);
  assignNotifying(this, putBackDone_, false, &SweepReclaimResult::putBackDoneChanged);
  putBackDeducted_ = 0;
}

void SweepReclaimResult::countMoved(uint64_t bytes, uint64_t freeable, int64_t count, Kind kind) {
  assignNotifying(this, movedBytes_, saturatingAdd(movedBytes_, bytes), &SweepReclaimResult::movedBytesChanged);
  assignNotifying(this, freeableBytes_, saturatingAdd(freeableBytes_, freeable),
                  &SweepReclaimResult::freeableBytesChanged);
  assignNotifying(this, movedCount_, movedCount_ + count, &SweepReclaimResult::movedCountChanged);
  if (bytes == 0) return;
  KindBytes moved = movedByTile_;
  moved[kind] = saturatingAdd(moved[kind], bytes);
  assignNotifying(this, movedByTile_, std::move(moved), &SweepReclaimResult::movedByTileChanged);
}

void SweepReclaimResult::addErrors(const std::vector<std::string>& lines) {
  std::vector<std::string> errors = reclaimErrors_;
  errors.insert(errors.end(), lines.begin(), lines.end());
  assignNotifying(this, reclaimErrors_, std::move(errors), &SweepReclaimResult::reclaimErrorsChanged);
}

void SweepReclaimResult::finish(Date at) {
  setReclaimedBytes(saturatingAdd(reclaimedBytes_, movedBytes_));
  assignNotifying(this, reclaimedAt_, std::optional<Date>(at), &SweepReclaimResult::reclaimedAtChanged);
}

void SweepReclaimResult::tookBack(const Uuid& entry, uint64_t bytes) {
  if (journalEntryID_ == entry) {
    // Once anything of the entry is back on disk, Done must keep its tiles,
    // whatever a later press finds left to restore.
    assignNotifying(this, putBackDone_, true, &SweepReclaimResult::putBackDoneChanged);
    // Only what came back leaves the reclaimed total, and never more than
    // the reclaim had added.
    const uint64_t room = movedBytes_ - std::min(putBackDeducted_, movedBytes_);
    const uint64_t taken = std::min({bytes, room, reclaimedBytes_});
    putBackDeducted_ += taken;
    setReclaimedBytes(reclaimedBytes_ - taken);
    return;
  }
  // A newer reclaim began meanwhile: its after-reclaim state is not this
  // one's; only the total loses what came back of the earlier reclaim.
  auto room = earlierPutBackRoom_.find(entry);
  if (room == earlierPutBackRoom_.end()) return;
  const uint64_t taken = std::min({bytes, room->second, reclaimedBytes_});
  room->second -= taken;
  setReclaimedBytes(reclaimedBytes_ - taken);
}

void SweepReclaimResult::setReclaimedBytes(uint64_t bytes) {
  assignNotifying(this, reclaimedBytes_, bytes, &SweepReclaimResult::reclaimedBytesChanged);
}

}  // namespace bm
