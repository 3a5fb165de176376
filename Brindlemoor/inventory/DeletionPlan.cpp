#include "inventory/DeletionPlan.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "inventory/HashMix.h"
#include "inventory/PathText.h"
#include "inventory/SnapshotModelError.h"

namespace bm {
namespace {

using Kind = DeletionPlanDisposition::Kind;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

constexpr const char* kAbsent = "Selection is absent from this snapshot";
constexpr const char* kUnsupported = "Only observed files and directories can be proposed";
constexpr const char* kOverlapsUnselected = "Selection overlaps unselected entry: ";
constexpr const char* kNeedsReview = "Overlapping selection requires separate exclusion/hierarchy review: ";
constexpr const char* kOverlapsBlocked = "Selection overlaps a blocked candidate: ";
constexpr const char* kOverflow = "Logical byte estimate overflow";

// The members of a set of entry positions, found from any position onwards
// and removable as they leave the set (union-find with path halving).
class NextMember {
 public:
  template <typename IsMember>
  NextMember(size_t count, IsMember isMember) : next_(count + 1) {
    for (size_t i = 0; i < count; ++i) next_[i] = isMember(i) ? static_cast<uint32_t>(i) : static_cast<uint32_t>(i + 1);
    next_[count] = static_cast<uint32_t>(count);
  }
  // The first member at or after `from`, or the count when there is none.
  uint32_t from(uint32_t from) {
    while (next_[from] != from) {
      next_[from] = next_[next_[from]];
      from = next_[from];
    }
    return from;
  }
  void remove(uint32_t member) { next_[member] = member + 1; }

 private:
  std::vector<uint32_t> next_;
};

struct Decision {
  Kind kind = Kind::requiresRevalidation;
  uint32_t other = kNone;  // the entry a disposition names
};

// Builds the dispositions over the snapshot's sorted entries. The entries
// below one entry are the contiguous run that begins with its path and "/";
// only an entry whose path holds a "/" that is not a separator can stand in
// such a run without lying below, so only those are tested one by one.
class PlanBuilder {
 public:
  PlanBuilder(const std::vector<ScanEntry>& entries, const std::unordered_set<ScanEntryID>& selection)
      : entries_(entries), count_(entries.size()) {
    keys_.reserve(count_);
    for (const ScanEntry& entry : entries_) keys_.push_back(entry.id().orderKey());
    odd_.resize(count_);
    for (size_t i = 0; i < count_; ++i) odd_[i] = hasJoinedSlash(keys_[i]);

    for (const ScanEntryID& id : selection) selection_.push_back(&id);
    std::sort(selection_.begin(), selection_.end(), [](const auto* a, const auto* b) { return *a < *b; });
    positionOfItem_.reserve(selection_.size());
    selectedID_.assign(count_, nullptr);
    for (const ScanEntryID* id : selection_) {
      const uint32_t at = positionOf(id->orderKey());
      positionOfItem_.push_back(at);
      if (at != kNone) selectedID_[at] = id;
    }
    decisions_.resize(count_);
  }

  void decide() {
    checkEachSelection();
    reviewSelectedPairs();
    spreadRefusals();
    nestUnderSelectedAncestors();
  }

  std::vector<DeletionPlanItem> items() const {
    std::vector<DeletionPlanItem> items;
    items.reserve(selection_.size());
    for (size_t item = 0; item < selection_.size(); ++item) {
      const uint32_t at = positionOfItem_[item];
      if (at == kNone) {
        items.push_back({*selection_[item], std::nullopt, DeletionPlanDisposition::unknownSelection()});
        continue;
      }
      items.push_back({*selection_[item], entries_[at], disposition(at)});
    }
    return items;
  }

  std::vector<CleanError> takeErrors() { return std::move(errors_); }

 private:
  bool isSelected(uint32_t at) const { return selectedID_[at] != nullptr; }
  bool isOpen(uint32_t at) const { return decisions_[at].kind == Kind::requiresRevalidation; }
  const std::string& pathOf(uint32_t at) const { return entries_[at].id().path(); }
  const std::string& selectedPath(uint32_t at) const { return selectedID_[at]->path(); }

  static bool hasJoinedSlash(std::string_view key) {
    for (size_t at = key.find('/', 1); at != std::string_view::npos; at = key.find('/', at + 1))
      if (!isSeparatorAt(key, at)) return true;
    return false;
  }

  uint32_t positionOf(std::string_view key) const {
    const auto found = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (found == keys_.end() || *found != key) return kNone;
    return static_cast<uint32_t>(found - keys_.begin());
  }

  uint32_t lowerBound(const std::string& key) const {
    return static_cast<uint32_t>(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
  }

  // The entries that lie below `at` and are members, in entry order, while
  // `visit` returns true.
  template <typename Visit>
  void forEachBelow(uint32_t at, NextMember& members, Visit visit) {
    const std::string key(keys_[at]);
    const uint32_t end = lowerBound(key + '0');  // '0' follows '/'
    for (uint32_t i = members.from(lowerBound(key + '/')); i < end; i = members.from(i + 1)) {
      if (odd_[i] && !liesBelow(keys_[i], keys_[at])) continue;
      if (!visit(i)) return;
    }
  }

  uint32_t firstBelow(uint32_t at, NextMember& members) {
    uint32_t first = kNone;
    forEachBelow(at, members, [&](uint32_t i) {
      first = i;
      return false;
    });
    return first;
  }

  // The entries `at` lies below, outermost first, while `visit` returns true.
  template <typename Visit>
  void forEachAncestor(uint32_t at, Visit visit) const {
    const std::string_view key = keys_[at];
    for (size_t slash = key.find('/', 1); slash != std::string_view::npos; slash = key.find('/', slash + 1)) {
      if (!isSeparatorAt(key, slash)) continue;
      const uint32_t ancestor = positionOf(key.substr(0, slash));
      if (ancestor != kNone && !visit(ancestor)) return;
    }
  }

  template <typename Accept>
  uint32_t firstAncestor(uint32_t at, Accept accept) const {
    uint32_t first = kNone;
    forEachAncestor(at, [&](uint32_t ancestor) {
      if (!accept(ancestor)) return true;
      first = ancestor;
      return false;
    });
    return first;
  }

  void refuse(uint32_t at, Kind kind, uint32_t other, const char* message) {
    decisions_[at] = {kind, other};
    errors_.push_back({selectedPath(at), other == kNone ? message : message + pathOf(other)});
  }

  // Absent, unsupported, or overlapping an unselected entry, in path order
  // of the selection.
  void checkEachSelection() {
    NextMember unselected(count_, [&](size_t i) { return !isSelected(static_cast<uint32_t>(i)); });
    for (size_t item = 0; item < selection_.size(); ++item) {
      const uint32_t at = positionOfItem_[item];
      if (at == kNone) {
        errors_.push_back({selection_[item]->path(), kAbsent});
        continue;
      }
      const ScanEntryKind kind = entries_[at].kind();
      if (kind == ScanEntryKind::symbolicLink || kind == ScanEntryKind::other) {
        refuse(at, Kind::unsupportedKind, kNone, kUnsupported);
        continue;
      }
      uint32_t blocker = firstAncestor(at, [&](uint32_t ancestor) { return !isSelected(ancestor); });
      if (blocker == kNone) blocker = firstBelow(at, unselected);
      if (blocker != kNone) refuse(at, Kind::blockedByUnselectedEntry, blocker, kOverlapsUnselected);
    }
  }

  // A selected entry below another selected one needs its own review unless
  // the upper one is a directory and neither has exclusions. An open upper
  // entry A names its first conflicting lower entry; every still open
  // conflicting lower entry then names A.
  void reviewSelectedPairs() {
    auto hasExclusions = [&](size_t i) { return !entries_[i].effectiveExclusions().empty(); };
    auto selected = [&](size_t i) { return isSelected(static_cast<uint32_t>(i)); };
    NextMember anySelected(count_, selected);
    NextMember selectedWithExclusions(count_, [&](size_t i) { return selected(i) && hasExclusions(i); });
    auto selectedOpen = [&](size_t i) { return selected(i) && isOpen(static_cast<uint32_t>(i)); };
    NextMember open(count_, selectedOpen);
    NextMember openWithExclusions(count_, [&](size_t i) { return selectedOpen(i) && hasExclusions(i); });
    auto close = [&](uint32_t at) {
      open.remove(at);
      openWithExclusions.remove(at);
    };
    for (uint32_t upper = anySelected.from(0); upper < count_; upper = anySelected.from(upper + 1)) {
      const bool everyPairConflicts = entries_[upper].kind() != ScanEntryKind::directory || hasExclusions(upper);
      const uint32_t first = firstBelow(upper, everyPairConflicts ? anySelected : selectedWithExclusions);
      if (first == kNone) continue;
      if (isOpen(upper)) {
        refuse(upper, Kind::conflictingOverlap, first, kNeedsReview);
        close(upper);
      }
      forEachBelow(upper, everyPairConflicts ? open : openWithExclusions, [&](uint32_t lower) {
        refuse(lower, Kind::conflictingOverlap, upper, kNeedsReview);
        close(lower);
        return true;
      });
    }
  }

  // An open entry that overlaps a refused selected entry is refused too,
  // repeated until nothing changes. Entries above an open one were decided
  // earlier in the pass; those below still hold the state the pass began
  // with.
  void spreadRefusals() {
    auto selected = [&](size_t i) { return isSelected(static_cast<uint32_t>(i)); };
    NextMember anySelected(count_, selected);
    for (bool changed = true; changed;) {
      changed = false;
      NextMember refusedAtStart(count_, [&](size_t i) { return selected(i) && !isOpen(static_cast<uint32_t>(i)); });
      for (uint32_t at = anySelected.from(0); at < count_; at = anySelected.from(at + 1)) {
        if (!isOpen(at)) continue;
        uint32_t refused =
            firstAncestor(at, [&](uint32_t ancestor) { return isSelected(ancestor) && !isOpen(ancestor); });
        if (refused == kNone) refused = firstBelow(at, refusedAtStart);
        if (refused == kNone) continue;
        refuse(at, Kind::conflictingOverlap, refused, kOverlapsBlocked);
        changed = true;
      }
    }
  }

  // Open entries below an open selected entry go with the outermost one.
  void nestUnderSelectedAncestors() {
    std::vector<char> open(count_);
    for (size_t i = 0; i < count_; ++i)
      open[i] = isSelected(static_cast<uint32_t>(i)) && isOpen(static_cast<uint32_t>(i));
    for (uint32_t at = 0; at < count_; ++at) {
      if (!open[at]) continue;
      const uint32_t outer = firstAncestor(at, [&](uint32_t ancestor) { return open[ancestor] != 0; });
      if (outer != kNone) decisions_[at] = {Kind::coveredBySelectedAncestor, outer};
    }
  }

  DeletionPlanDisposition disposition(uint32_t at) const {
    const Decision& decision = decisions_[at];
    switch (decision.kind) {
      case Kind::requiresRevalidation:
        return DeletionPlanDisposition::requiresRevalidation();
      case Kind::coveredBySelectedAncestor:
        return DeletionPlanDisposition::coveredBySelectedAncestor(entries_[decision.other].id());
      case Kind::blockedByUnselectedEntry:
        return DeletionPlanDisposition::blockedByUnselectedEntry(entries_[decision.other].id());
      case Kind::conflictingOverlap:
        return DeletionPlanDisposition::conflictingOverlap(entries_[decision.other].id());
      case Kind::unsupportedKind:
        return DeletionPlanDisposition::unsupportedKind();
      case Kind::unknownSelection:
        return DeletionPlanDisposition::unknownSelection();
    }
    return DeletionPlanDisposition::unknownSelection();
  }

  const std::vector<ScanEntry>& entries_;
  const size_t count_;
  std::vector<std::string_view> keys_;
  std::vector<char> odd_;                       // the path holds a "/" that is not a separator
  std::vector<const ScanEntryID*> selection_;   // in path order
  std::vector<uint32_t> positionOfItem_;        // entry of each selected identifier, or kNone
  std::vector<const ScanEntryID*> selectedID_;  // per entry: its selected identifier, or null
  std::vector<Decision> decisions_;
  std::vector<CleanError> errors_;
};

}  // namespace

DeletionPlan::DeletionPlan(Uuid id, Uuid operationID, ScanSnapshot sourceSnapshot,
                           const std::unordered_set<ScanEntryID>& selectedEntryIDs)
    : id_(id), operationID_(operationID), sourceSnapshot_(std::move(sourceSnapshot)) {
  if (sourceSnapshot_.completeness() != ScanCompleteness::complete) throw SnapshotModelError::incompleteSnapshot();
  PlanBuilder builder(sourceSnapshot_.entries(), selectedEntryIDs);
  builder.decide();
  items_ = builder.items();
  errors_ = builder.takeErrors();
  if (!errors_.empty()) return;
  uint64_t total = 0;
  for (const DeletionPlanItem& item : items_) {
    if (item.disposition.kind() != Kind::requiresRevalidation) continue;
    if (item.entry->logicalBytes() > std::numeric_limits<uint64_t>::max() - total) {
      errors_.push_back({item.id.path(), kOverflow});
      return;
    }
    total += item.entry->logicalBytes();
  }
  estimatedLogicalBytes_ = total;
}

DeletionPlanReviewState DeletionPlan::reviewState(const ScanSnapshot& currentSnapshot,
                                                  const std::optional<Uuid>& currentOperationID,
                                                  bool isCancelled) const {
  if (isCancelled) return DeletionPlanReviewState::cancelled;
  if (!currentOperationID || *currentOperationID != operationID_) return DeletionPlanReviewState::supersededOperation;
  if (!(currentSnapshot == sourceSnapshot_)) return DeletionPlanReviewState::staleSnapshot;
  if (!errors_.empty() || !estimatedLogicalBytes_) return DeletionPlanReviewState::blocked;
  return DeletionPlanReviewState::requiresFilesystemRevalidation;
}

}  // namespace bm

size_t std::hash<bm::DeletionPlanDisposition>::operator()(
    const bm::DeletionPlanDisposition& disposition) const noexcept {
  size_t seed = 0;
  bm::hashing::mix(seed, static_cast<size_t>(disposition.kind()));
  if (disposition.other()) bm::hashing::mixValue(seed, *disposition.other());
  return seed;
}

size_t std::hash<bm::DeletionPlanItem>::operator()(const bm::DeletionPlanItem& item) const noexcept {
  size_t seed = 0;
  bm::hashing::mixValue(seed, item.id);
  bm::hashing::mix(seed, item.entry.has_value());
  if (item.entry) bm::hashing::mixValue(seed, *item.entry);
  bm::hashing::mixValue(seed, item.disposition);
  return seed;
}
