#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "platform/Date.h"
#include "sweep/SweepTile.h"

namespace bm {

// What the reclaim moves and moved: its journal entry, the kinds it moves,
// its bytes, items and failures, the total reclaimed since the last
// measuring run, and what Put Back brought home of it. Part of SweepModel,
// which drives it and relays its signals.
class SweepReclaimResult : public QObject {
  Q_OBJECT

 public:
  using Kind = SweepTile::Kind;
  using KindSet = std::set<Kind>;
  using KindBytes = std::map<Kind, uint64_t>;

 private:
  Q_PROPERTY(std::optional<bm::Uuid> journalEntryID READ journalEntryID NOTIFY journalEntryIDChanged)
  Q_PROPERTY(bm::SweepReclaimResult::KindSet reclaimingKinds READ reclaimingKinds NOTIFY reclaimingKindsChanged)
  Q_PROPERTY(uint64_t movedBytes READ movedBytes NOTIFY movedBytesChanged)
  Q_PROPERTY(uint64_t freeableBytes READ freeableBytes NOTIFY freeableBytesChanged)
  Q_PROPERTY(int64_t movedCount READ movedCount NOTIFY movedCountChanged)
  Q_PROPERTY(bm::SweepReclaimResult::KindBytes movedByTile READ movedByTile NOTIFY movedByTileChanged)
  Q_PROPERTY(std::vector<std::string> reclaimErrors READ reclaimErrors NOTIFY reclaimErrorsChanged)
  Q_PROPERTY(bool putBackDone READ putBackDone NOTIFY putBackDoneChanged)
  Q_PROPERTY(uint64_t reclaimedBytes READ reclaimedBytes NOTIFY reclaimedBytesChanged)
  Q_PROPERTY(std::optional<bm::Date> reclaimedAt READ reclaimedAt NOTIFY reclaimedAtChanged)

 public:
  explicit SweepReclaimResult(QObject* parent = nullptr) : QObject(parent) {}

  const std::optional<Uuid>& journalEntryID() const { return journalEntryID_; }
  const KindSet& reclaimingKinds() const { return reclaimingKinds_; }
  uint64_t movedBytes() const { return movedBytes_; }
  // What the ticks came to when the reclaim began.
  uint64_t plannedBytes() const { return plannedBytes_; }
  uint64_t freeableBytes() const { return freeableBytes_; }
  int64_t movedCount() const { return movedCount_; }
  const KindBytes& movedByTile() const { return movedByTile_; }
  const std::vector<std::string>& reclaimErrors() const { return reclaimErrors_; }
  bool putBackDone() const { return putBackDone_; }
  uint64_t reclaimedBytes() const { return reclaimedBytes_; }
  std::optional<Date> reclaimedAt() const { return reclaimedAt_; }

  // A new measuring run: nothing reclaimed since.
  void clearReclaimed();
  void setReclaimingKinds(KindSet kinds);
  // A reclaim under journal entry `entry` of `planned` bytes begins with
  // nothing moved.
  void begin(const Uuid& entry, uint64_t planned);
  // Adds what one tile's move reported.
  void countMoved(uint64_t bytes, uint64_t freeable, int64_t count, Kind kind);
  void addErrors(const std::vector<std::string>& lines);
  // The reclaim ended `at`: what it moved counts in the reclaimed total.
  void finish(Date at);
  // Items of the reclaim under `entry` came back from the Trash.
  void tookBack(const Uuid& entry, uint64_t bytes);

 signals:
  void journalEntryIDChanged();
  void reclaimingKindsChanged();
  void movedBytesChanged();
  void freeableBytesChanged();
  void movedCountChanged();
  void movedByTileChanged();
  void reclaimErrorsChanged();
  void putBackDoneChanged();
  void reclaimedBytesChanged();
  void reclaimedAtChanged();

 private:
  void setReclaimedBytes(uint64_t bytes);

  std::optional<Uuid> journalEntryID_;
  KindSet reclaimingKinds_;
  uint64_t movedBytes_ = 0;
  uint64_t plannedBytes_ = 0;
  uint64_t freeableBytes_ = 0;
  int64_t movedCount_ = 0;
  KindBytes movedByTile_;
  std::vector<std::string> reclaimErrors_;
  bool putBackDone_ = false;
  uint64_t reclaimedBytes_ = 0;
  std::optional<Date> reclaimedAt_;
  // Bytes of the last reclaim already taken off reclaimedBytes by Put Back.
  uint64_t putBackDeducted_ = 0;
  // Earlier reclaims since the last measuring run, by journal entry: the
  // bytes each still adds to reclaimedBytes, for a Put Back of that entry
  // that comes back after a newer reclaim began.
  std::map<Uuid, uint64_t> earlierPutBackRoom_;
};

}  // namespace bm
