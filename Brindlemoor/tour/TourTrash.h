#pragma once

#include <string>
#include <vector>

#include "platform/Trash.h"

namespace bm {

// A Trash that hands every call on to another; the tour's Trashes change
// only the calls their pictures need changed.
class ForwardingTrash : public Trash {
 public:
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) override;
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items,
                                           const TrashNoteAhead& noteAhead) override;
  InterruptedMove settleInterruptedMove(const TrashPlacement& placement) override;
  std::vector<InterruptedMove> settleInterruptedMoves(const std::vector<TrashPlacement>& placements) override;
  void dropMoveMarks(const std::vector<TrashPlacement>& placements) override;
  int64_t dropMarksOf(const std::vector<std::string>& trashedPaths) override;
  bool removeStaleInformation(const std::string& trashedPath, const std::string& originalPath) override;
  bool removeInfoFor(const std::string& trashedPath) override;
  std::vector<std::string> trashDirectories() override;
  std::vector<TrashListing> list() override;
  std::vector<TrashListing> strayInformation() override;
  bool removeStrayInformation(const TrashListing& stray) override;
  std::optional<std::string> recordedOriginalPath(const std::string& trashedPath) override;
  std::optional<uint64_t> measure() override;
  std::optional<uint64_t> measure(const TrashMeasureBounds& bounds) override;
  TrashEmptied empty(const TrashEmptying& asked) override;

 protected:
  // Where the calls go.
  virtual Trash& inner() = 0;
};

// The home's Trash, except that emptying it removes nothing: each item
// stays, as Linux answers when it may not remove it (the tour runs with
// every right, so it cannot be refused for real), and the other tours still
// find the home's Trash as it was.
class EmptyRefusingTrash : public ForwardingTrash {
 public:
  explicit EmptyRefusingTrash(Trash& home) : home_(home) {}
  TrashEmptied empty(const TrashEmptying& asked) override;

 protected:
  Trash& inner() override { return home_; }

 private:
  Trash& home_;
};

}  // namespace bm
