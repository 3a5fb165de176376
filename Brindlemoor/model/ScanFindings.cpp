/*
 * Derives the list on screen from the scan's own list and keeps the user's choices in step with
 * it. Scan results, Trash contents and tree changes are stored first, then showListed() rebuilds
 * the shown rows from all of them, so no adjustment is ever applied twice. After a rebuild the
 * callers prune the selection and refusals of rows that left. Changes are prepared in local copies
 * and assigned once, so listeners hear of a batch as one change.
 */
#include "model/ScanFindings.h"

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "model/ScanRules.h"
#include "platform/qt/NotifyOnChange.h"
#include "scan/Verdicts.h"

namespace bm {

void ScanFindings::setSelection(std::set<std::string> selection) {
  assignNotifying(this, selection_, std::move(selection), &ScanFindings::selectionChanged);
}

void ScanFindings::setExpandedPath(std::optional<std::string> path) {
  assignNotifying(this, expandedPath_, std::move(path), &ScanFindings::expandedPathChanged);
}

void ScanFindings::clearChoices() {
  denials_.clear();
  assignNotifying(this, deniedPaths_, {}, &ScanFindings::deniedPathsChanged);
  setSelection({});
  setExpandedPath(std::nullopt);
}

// Forgets the Trash paths and both trees, as they adjusted the previous scan's rows; until
// followTree() brings new trees the rows show exactly what the scan said.
void ScanFindings::setFindings(std::vector<Finding> findings) {
  listed_ = std::move(findings);
  away_.clear();
  measured_.reset();
  now_.reset();
  showListed();
}

namespace {

bool isWithinAny(const std::string& path, const std::set<std::string>& roots) {
  return std::any_of(roots.begin(), roots.end(),
                     [&](const std::string& root) { return pathIsSameOrInside(path, root); });
}

}  // namespace

// Starts from `listed_` each time, so a row hidden now can return later with its original figures.
void ScanFindings::showListed() {
  std::vector<Finding> shown;
  for (const Finding& finding : listed_) {
    if (isWithinAny(finding.url, away_)) continue;
    // Works on a copy, since `listed_` must keep the scan's sizes for the next rebuild. While both
    // trees are the same object nothing has changed and the row passes as it is.
    Finding row = finding;
    // Rows the tree has no node for (folded away) keep what the scan said.
    const SpaceNode* before = measured_ && now_ != measured_ ? measured_->root.find(finding.url) : nullptr;
    if (before) {
      const SpaceNode* after = now_ ? now_->root.find(finding.url) : nullptr;
      if (!after) continue;
      // Moves the row by the node's change, not to the node's size: a row of 500 whose node went
      // from 480 to 300 becomes 320. Adding first matters with unsigned sizes: 100 + 90 - 120 is
      // 70, while subtracting first would stop at 0 and end at 90.
      row.physicalBytes = saturatingSubtract(saturatingAdd(row.physicalBytes, after->bytes), before->bytes);
      if (row.isDir) row.logicalBytes = row.physicalBytes;
      // The zero check still drops emptied rows when the minimum is 0. Rows without a node in the
      // measured tree skip this limit.
      if (row.physicalBytes == 0 || row.physicalBytes < minimumBytes_) continue;
    }
    shown.push_back(std::move(row));
  }
  // Stable, so rows of equal size keep the scan's order.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Finding& a, const Finding& b) { return a.physicalBytes > b.physicalBytes; });
  assignNotifying(this, findings_, std::move(shown), &ScanFindings::findingsChanged);
}

// Walks the shown rows, not the selection: a selected path that is not listed adds nothing.
uint64_t ScanFindings::selectedBytes() const {
  uint64_t total = 0;
  for (const Finding& finding : findings_)
    if (selection_.contains(finding.url)) total = saturatingAdd(total, finding.physicalBytes);
  return total;
}

std::vector<std::string> ScanFindings::selectedPaths() const {
  std::vector<std::string> paths;
  for (const Finding& finding : findings_)
    if (selection_.contains(finding.url)) paths.push_back(finding.url);
  return paths;
}

void ScanFindings::toggle(const Finding& finding, const HomeContext& home) {
  if (!finding.actionable || deniedPaths_.contains(finding.url)) return;
  if (!verdictMayMove(displayVerdict(finding, home))) return;
  std::set<std::string> selection = selection_;
  // erase() returns 0 when the path was not selected, and then it is added.
  if (!selection.erase(finding.url)) selection.insert(finding.url);
  setSelection(std::move(selection));
}

void ScanFindings::deny(const std::vector<VaultPlanItem>& items) {
  std::set<std::string> denied = deniedPaths_;
  std::set<std::string> selection = selection_;
  // The paths on screen now, against which late answers are checked.
  std::set<std::string> listed;
  for (const Finding& finding : findings_) listed.insert(finding.url);
  for (const VaultPlanItem& item : items) {
    // A check that started before a row left the list says nothing of it.
    if (!item.denied || !listed.contains(item.requestedPath)) continue;
    denied.insert(item.requestedPath);
    denials_[item.requestedPath] = *item.denied;
    selection.erase(item.requestedPath);
  }
  // The reasons are already in `denials_`, so a listener of this signal can ask denial() at once.
  assignNotifying(this, deniedPaths_, std::move(denied), &ScanFindings::deniedPathsChanged);
  setSelection(std::move(selection));
}

std::optional<Refusal> ScanFindings::denial(const std::string& path) const {
  // `deniedPaths_` decides: pruning a path there leaves its old reason in `denials_`, which must
  // not show.
  if (!deniedPaths_.contains(path)) return std::nullopt;
  const auto found = denials_.find(path);
  return found == denials_.end() ? std::nullopt : std::optional<Refusal>(found->second);
}

void ScanFindings::dropMoved(const std::set<std::string>& movedPaths) {
  // Removed from the scan's own list, so unlike followTrash() no later rebuild can bring these
  // rows back.
  std::erase_if(listed_, [&](const Finding& finding) { return isWithinAny(finding.url, movedPaths); });
  showListed();
  forgetChoicesFor(movedPaths);
}

void ScanFindings::followTrash(std::set<std::string> awayPaths) {
  if (awayPaths == away_) return;
  // Replaces the whole set: a path missing from the new one gets its rows back, but not the
  // selection they had.
  away_ = std::move(awayPaths);
  showListed();
  forgetChoicesFor(away_);
}

void ScanFindings::followTree(std::shared_ptr<const SpaceTree> measured, std::shared_ptr<const SpaceTree> now,
                              uint64_t minimumBytes) {
  // Trees are compared by pointer, so a new tree object counts as a change even with equal
  // content.
  if (measured == measured_ && now == now_ && minimumBytes == minimumBytes_) return;
  measured_ = std::move(measured);
  now_ = std::move(now);
  minimumBytes_ = minimumBytes;
  // A copy, because showListed() replaces `findings_` and the two lists are compared below.
  const std::vector<Finding> before = findings_;
  showListed();
  // Rows that left the list take their choices with them (only theirs: a
  // folder that shrank off the list leaves what lies inside it listed).
  std::set<std::string> gone;
  for (const Finding& finding : before) gone.insert(finding.url);
  for (const Finding& finding : findings_) gone.erase(finding.url);
  if (gone.empty()) return;
  std::set<std::string> selection = selection_;
  std::set<std::string> denied = deniedPaths_;
  for (const std::string& path : gone) {
    selection.erase(path);
    denied.erase(path);
  }
  setSelection(std::move(selection));
  assignNotifying(this, deniedPaths_, std::move(denied), &ScanFindings::deniedPathsChanged);
}

void ScanFindings::forgetChoicesFor(const std::set<std::string>& paths) {
  std::set<std::string> selection = selection_;
  // Takes what lies inside the paths too: forgetting "/a" also unselects "/a/b".
  std::erase_if(selection, [&](const std::string& selected) { return isWithinAny(selected, paths); });
  setSelection(std::move(selection));
  // What is not here is no longer refused here either.
  std::set<std::string> denied = deniedPaths_;
  std::erase_if(denied, [&](const std::string& refused) { return isWithinAny(refused, paths); });
  assignNotifying(this, deniedPaths_, std::move(denied), &ScanFindings::deniedPathsChanged);
}

}  // namespace bm
