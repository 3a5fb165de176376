#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scan/SpaceTree.h"
#include "vault/JournalEntry.h"

namespace bm {

// The last scan's space tree as the space map shows it, kept true to the
// journal: whatever any page moves to the Trash leaves its folder for the
// Trash, what Put Back brings home returns, what an emptied Trash took
// leaves the tree. Each change raises its generation. Part of ScanModel,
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
  // The tree as the scan measured it, before any change followed.
  const std::shared_ptr<const SpaceTree>& measuredTree() const { return measured_; }
  int64_t spaceTreeGeneration() const { return spaceTreeGeneration_; }
  bool spaceTreeIsStale() const { return spaceTreeIsStale_; }
  const std::vector<SpaceTreeMove>& lastSpaceMoves() const { return lastSpaceMoves_; }

  // A scan starts with the journal as `entries` holds it: the Trash's notes
  // of the items in it then are measured with them.
  void noteScanStart(const std::vector<JournalEntry>& entries);
  // A scan's fresh tree, measured with the journal as `entries` holds it:
  // what lay in the Trash then is in the tree's Trash.
  void replace(std::shared_ptr<const SpaceTree> tree, const std::vector<JournalEntry>& entries);
  // The journal as it is now; only what changed since the last call (or
  // the scan) changes the tree. A change that cannot be made leaves the
  // tree stale.
  void follow(const std::vector<JournalEntry>& entries);
  // What the tree measured in the Trash and is no longer there (an emptying
  // erases what any program put in) leaves the tree; the journal's own
  // items are left to `follow`, which knows their moves. True when the
  // tree changed.
  bool dropGoneFromTrash();

 signals:
  void spaceTreeChanged();
  void spaceTreeGenerationChanged();
  void spaceTreeIsStaleChanged();
  void lastSpaceMovesChanged();

 private:
  // Every change of the tree raises its generation.
  void store(std::shared_ptr<const SpaceTree> tree);

  // What the tree knows of one journal item, by its entry and trashPath (a
  // name in the Trash is used again once its item went back).
  struct Followed {
    bool inTrash = false;
    bool measuredInTrash = false;  // it lay in the Trash when the tree was measured
    uint64_t noteBytes = 0;        // its Trash note, measured with it (a move's own is left out)
  };
  struct Moved {
    std::string key;
    SpaceTreeMove move;
  };
  using Keyed = std::pair<std::string, const TrashedItem*>;
  // Items leaving the Trash, newest move first: back home or emptied.
  void leave(SpaceTree& tree, const std::vector<Keyed>& leaving);
  void arrive(SpaceTree& tree, std::vector<Keyed> arrived);
  // The Trash's note of an item of this Trash ("info/<name>.trashinfo"), or
  // nothing for an item of another Trash.
  std::optional<std::string> notePath(const TrashedItem& item) const;
  // The bytes the note at `path` takes on the disk, if it is there.
  static uint64_t noteBytesAt(const std::string& path);

  std::string trashFolder_;
  std::map<std::string, Followed> followed_;
  std::map<std::string, uint64_t> notesAtScanStart_;  // by key
  std::vector<Moved> moves_;                          // oldest first
  std::shared_ptr<const SpaceTree> measured_;
  std::shared_ptr<const SpaceTree> spaceTree_;
  int64_t spaceTreeGeneration_ = 0;
  bool spaceTreeIsStale_ = false;
  std::vector<SpaceTreeMove> lastSpaceMoves_;
};

}  // namespace bm
