#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "model/ScanModelTypes.h"
#include "vault/JournalEntry.h"
#include "vault/VaultPlanItem.h"

namespace bm {

struct PutBackSummary;
struct VaultMoveResult;

// What the last checked move sent to the Trash and what Put Back brought
// home since. Part of ScanModel, which drives it and relays its signals.
class ReclaimResult : public QObject {
  Q_OBJECT
  Q_PROPERTY(uint64_t reclaimedBytes READ reclaimedBytes NOTIFY reclaimedBytesChanged)
  Q_PROPERTY(uint64_t reclaimedFreeableBytes READ reclaimedFreeableBytes NOTIFY reclaimedFreeableBytesChanged)
  Q_PROPERTY(int64_t reclaimedCount READ reclaimedCount NOTIFY reclaimedCountChanged)
  Q_PROPERTY(uint64_t freeAfterReclaim READ freeAfterReclaim NOTIFY freeAfterReclaimChanged)
  Q_PROPERTY(bool canPutBack READ canPutBack NOTIFY canPutBackChanged)
  Q_PROPERTY(std::set<std::string> lastMovedPaths READ lastMovedPaths NOTIFY lastMovedPathsChanged)
  Q_PROPERTY(bool isPuttingBack READ isPuttingBack NOTIFY isPuttingBackChanged)
  Q_PROPERTY(std::optional<bm::Uuid> reclaimEntryID READ reclaimEntryID NOTIFY reclaimEntryIDChanged)
  Q_PROPERTY(std::vector<bm::VaultPlanItem> movedPlanItems READ movedPlanItems NOTIFY movedPlanItemsChanged)

 public:
  explicit ReclaimResult(QObject* parent = nullptr) : QObject(parent) {}

  uint64_t reclaimedBytes() const { return reclaimedBytes_; }
  uint64_t reclaimedFreeableBytes() const { return reclaimedFreeableBytes_; }
  int64_t reclaimedCount() const { return reclaimedCount_; }
  uint64_t freeAfterReclaim() const { return freeAfterReclaim_; }
  bool canPutBack() const { return canPutBack_; }
  const std::set<std::string>& lastMovedPaths() const { return lastMovedPaths_; }
  bool isPuttingBack() const { return isPuttingBack_; }
  const std::optional<Uuid>& reclaimEntryID() const { return reclaimEntryID_; }
  const std::vector<VaultPlanItem>& movedPlanItems() const { return movedPlanItems_; }

  void setEntry(const Uuid& entry);
  // The move ended: what it moved of `items`.
  void recordMove(const VaultMoveResult& outcome, const std::vector<VaultPlanItem>& items);
  void setCanPutBack(bool can);
  void setFreeAfterReclaim(uint64_t bytes);
  void setPuttingBack(bool putting);
  // Put Back ended: what is still in the Trash, from the journal's `recorded`
  // entry, or, when the journal lost it, everything that did not come back.
  // Returns how many items are still there.
  int64_t recordPutBack(const PutBackSummary& summary, const std::optional<JournalEntry>& recorded);
  // The journal's entry of this move changed (another page put items back,
  // or the Trash was emptied): the figures hold what is still in the Trash.
  // Returns how many items are still there.
  int64_t followEntry(const JournalEntry& recorded);

 signals:
  void reclaimedBytesChanged();
  void reclaimedFreeableBytesChanged();
  void reclaimedCountChanged();
  void freeAfterReclaimChanged();
  void canPutBackChanged();
  void lastMovedPathsChanged();
  void isPuttingBackChanged();
  void reclaimEntryIDChanged();
  void movedPlanItemsChanged();

 private:
  void keepRemaining(std::vector<VaultPlanItem> remainingItems, uint64_t remainingBytes, int64_t remainingCount);

  uint64_t reclaimedBytes_ = 0;
  uint64_t reclaimedFreeableBytes_ = 0;
  int64_t reclaimedCount_ = 0;
  uint64_t freeAfterReclaim_ = 0;
  bool canPutBack_ = false;
  std::set<std::string> lastMovedPaths_;
  bool isPuttingBack_ = false;
  std::optional<Uuid> reclaimEntryID_;
  std::vector<VaultPlanItem> movedPlanItems_;
};

}  // namespace bm
