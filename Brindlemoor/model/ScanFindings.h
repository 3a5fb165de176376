#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scan/Finding.h"
#include "scan/SpaceTree.h"
#include "scan/Verdicts.h"
#include "vault/VaultPlanItem.h"

namespace bm {

// The last scan's findings and what the user did with them: the selection,
// the expanded row and the paths the vault refused. Part of ScanModel, which
// relays its signals.
class ScanFindings : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::vector<bm::Finding> findings READ findings NOTIFY findingsChanged)
  Q_PROPERTY(std::set<std::string> selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(std::optional<std::string> expandedPath READ expandedPath WRITE setExpandedPath NOTIFY expandedPathChanged)
  Q_PROPERTY(std::set<std::string> deniedPaths READ deniedPaths NOTIFY deniedPathsChanged)

 public:
  explicit ScanFindings(QObject* parent = nullptr) : QObject(parent) {}

  const std::vector<Finding>& findings() const { return findings_; }
  const std::set<std::string>& selection() const { return selection_; }
  void setSelection(std::set<std::string> selection);
  const std::optional<std::string>& expandedPath() const { return expandedPath_; }
  void setExpandedPath(std::optional<std::string> path);
  const std::set<std::string>& deniedPaths() const { return deniedPaths_; }
  // Why the vault refused a denied path.
  std::optional<Refusal> denial(const std::string& path) const;

  // A scan starts: the selection, the expanded row and the refusals go; the
  // findings stay until the scan's own arrive.
  void clearChoices();
  void setFindings(std::vector<Finding> findings);
  uint64_t selectedBytes() const;
  // The selected findings' paths, in the findings' order.
  std::vector<std::string> selectedPaths() const;
  // Selects or unselects a finding the user may move; others are left alone.
  void toggle(const Finding& finding, const HomeContext& home);
  // The vault refused these items: they are marked and leave the selection.
  void deny(const std::vector<VaultPlanItem>& items);
  // These paths are gone from the disk: their findings (and what lies
  // inside them) and their selection go for good.
  void dropMoved(const std::set<std::string>& movedPaths);
  // These paths are in the Trash now (all of them, not only the newest): their
  // findings are not listed while they are there, and come back with a Put
  // Back.
  void followTrash(std::set<std::string> awayPaths);
  // The scan's tree as it measured it and as it is now: a row whose node
  // left the tree, or shrank below `minimumBytes`, is not listed; the others
  // change by what their node changed, so the list and the map agree.
  void followTree(std::shared_ptr<const SpaceTree> measured, std::shared_ptr<const SpaceTree> now,
                  uint64_t minimumBytes);

 signals:
  void findingsChanged();
  void selectionChanged();
  void expandedPathChanged();
  void deniedPathsChanged();

 private:
  void forgetChoicesFor(const std::set<std::string>& paths);
  void showListed();

  std::vector<Finding> listed_;  // as the scan gave them
  std::set<std::string> away_;
  std::shared_ptr<const SpaceTree> measured_;
  std::shared_ptr<const SpaceTree> now_;
  uint64_t minimumBytes_ = 0;
  std::vector<Finding> findings_;  // listed_ as the tree is now, without what is away
  std::set<std::string> selection_;
  std::optional<std::string> expandedPath_;
  std::set<std::string> deniedPaths_;
  std::map<std::string, Refusal> denials_;
};

}  // namespace bm
