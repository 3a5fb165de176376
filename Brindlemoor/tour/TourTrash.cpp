/*
 * Passes Trash calls through to another Trash, so a tour's variant overrides just the calls whose
 * answers a picture needs changed. The target comes from the virtual inner(), asked again on each
 * call and not kept here, and arguments and results pass through unaltered. The emptying that
 * refuses is the exception: it reads the home's listing and builds its failures from that, without
 * calling the home's own empty().
 */
#include "tour/TourTrash.h"

#include <algorithm>
#include <cerrno>

namespace bm {

std::vector<TrashMoveOutcome> ForwardingTrash::trashItems(const std::vector<TrashRequest>& items) {
  return inner().trashItems(items);
}

std::vector<TrashMoveOutcome> ForwardingTrash::trashItems(const std::vector<TrashRequest>& items,
                                                          const TrashNoteAhead& noteAhead) {
  // Forwarded as its own overload: going through the one-argument form would lose `noteAhead`.
  return inner().trashItems(items, noteAhead);
}

InterruptedMove ForwardingTrash::settleInterruptedMove(const TrashPlacement& placement) {
  return inner().settleInterruptedMove(placement);
}

std::vector<InterruptedMove> ForwardingTrash::settleInterruptedMoves(const std::vector<TrashPlacement>& placements) {
  return inner().settleInterruptedMoves(placements);
}

void ForwardingTrash::dropMoveMarks(const std::vector<TrashPlacement>& placements) {
  inner().dropMoveMarks(placements);
}

int64_t ForwardingTrash::dropMarksOf(const std::vector<std::string>& trashedPaths) {
  return inner().dropMarksOf(trashedPaths);
}

bool ForwardingTrash::removeStaleInformation(const std::string& trashedPath, const std::string& originalPath) {
  return inner().removeStaleInformation(trashedPath, originalPath);
}

bool ForwardingTrash::removeInfoFor(const std::string& trashedPath) {
  return inner().removeInfoFor(trashedPath);
}

std::vector<std::string> ForwardingTrash::trashDirectories() {
  return inner().trashDirectories();
}

std::vector<TrashListing> ForwardingTrash::list() {
  return inner().list();
}

std::vector<TrashListing> ForwardingTrash::strayInformation() {
  return inner().strayInformation();
}

bool ForwardingTrash::removeStrayInformation(const TrashListing& stray) {
  return inner().removeStrayInformation(stray);
}

std::optional<std::string> ForwardingTrash::recordedOriginalPath(const std::string& trashedPath) {
  return inner().recordedOriginalPath(trashedPath);
}

std::optional<uint64_t> ForwardingTrash::measure() {
  return inner().measure();
}

std::optional<uint64_t> ForwardingTrash::measure(const TrashMeasureBounds& bounds) {
  return inner().measure(bounds);
}

TrashEmptied ForwardingTrash::empty(const TrashEmptying& asked) {
  return inner().empty(asked);
}

// The request is left unread, so whatever it asks for, the answer covers the whole listing; fields
// other than the errors keep their defaults.
TrashEmptied EmptyRefusingTrash::empty(const TrashEmptying&) {
  TrashEmptied emptied;
  std::vector<TrashEmptyError>& refused = emptied.errors;
  // One refusal per listed item: three items give three errors, and an empty Trash gives none,
  // which reads as an emptying without failures.
  for (const TrashListing& item : home_.list())
    refused.push_back({TrashEmptyError::Kind::notRemoved, item.trashedPath, EACCES});
  // Ordered by path, so the result does not hang on the order list() gives: items listed as b, a
  // are reported as a, b.
  std::sort(refused.begin(), refused.end(),
            [](const TrashEmptyError& a, const TrashEmptyError& b) { return a.path < b.path; });
  return emptied;
}

}  // namespace bm
