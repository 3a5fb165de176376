#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scan/SpaceTree.h"
#include "vault/VaultPlanItem.h"

namespace bm {

// The last scan's space tree as the space map shows it, kept true to the
// moves made since: each change raises its generation. Part of ScanModel,
// which relays its signals.
class ScanSpaceTree : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::shared_ptr<const bm::SpaceTree> spaceTree READ spaceTree NOTIFY spaceTreeChanged)
  Q_PROPERTY(int64_t spaceTreeGeneration READ spaceTreeGeneration NOTIFY spaceTreeGenerationChanged)
  Q_PROPERTY(bool spaceTreeIsStale READ spaceTreeIsStale NOTIFY spaceTreeIsStaleChanged)
  Q_PROPERTY(std::vector<bm::SpaceTreeMove> lastSpaceMoves READ lastSpaceMoves NOTIFY lastSpaceMovesChanged)

 public:
  // `trashFolder`: where moved items are credited.
  explicit ScanSpaceTree(std::string trashFolder, QObject* parent = nullptr)
      : QObject(parent), trashFolder_(std::move(trashFolder)) {}

  const std::shared_ptr<const SpaceTree>& spaceTree() const { return spaceTree_; }
  int64_t spaceTreeGeneration() const { return spaceTreeGeneration_; }
  bool spaceTreeIsStale() const { return spaceTreeIsStale_; }
  const std::vector<SpaceTreeMove>& lastSpaceMoves() const { return lastSpaceMoves_; }

  // A scan's fresh tree.
  void replace(std::shared_ptr<const SpaceTree> tree);
  // The moved items leave their folders for the Trash, at the vault's
  // resolved paths (the journal records those, so Put Back finds each
  // adjustment again).
  void applyMoves(const std::set<std::string>& movedPaths, const std::vector<VaultPlanItem>& items);
  // Put Back brought these resolved paths home; a move that cannot be undone
  // leaves the tree stale.
  void revertMoves(const std::set<std::string>& restoredPaths);

 signals:
  void spaceTreeChanged();
  void spaceTreeGenerationChanged();
  void spaceTreeIsStaleChanged();
  void lastSpaceMovesChanged();

 private:
  // Every change of the tree raises its generation.
  void store(std::shared_ptr<const SpaceTree> tree);

  std::string trashFolder_;
  std::shared_ptr<const SpaceTree> spaceTree_;
  int64_t spaceTreeGeneration_ = 0;
  bool spaceTreeIsStale_ = false;
  std::vector<SpaceTreeMove> lastSpaceMoves_;
};

}  // namespace bm
