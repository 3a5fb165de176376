#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/LocalSnapshots.h"
#include "disk/qt/SnapshotReviewSession.h"

namespace bm {

// What the snapshots review sheet shows: whether local snapshots exist on
// this system, the last listing (newest first), its failure, the purgeable
// space, and the deletion run. Listing runs on a worker.
class LocalSnapshotsModel : public QObject {
  Q_OBJECT

 public:
  explicit LocalSnapshotsModel(std::shared_ptr<SnapshotCommandRunner> runner = nullptr,
                               WorkCenter* workCenter = nullptr, QObject* parent = nullptr);

  // False on a system without snapper or without a configuration of the
  // root file system.
  bool isAvailable() const { return available_; }
  const std::vector<LocalSnapshot>& snapshots() const { return snapshots_; }
  const std::optional<std::string>& listError() const { return listError_; }
  const std::optional<uint64_t>& purgeableBytes() const { return purgeableBytes_; }
  SnapshotReviewSession& session() { return session_; }
  const SnapshotReviewSession& session() const { return session_; }

  // Lists again on a worker (nothing starts when unavailable).
  void refresh();
  // A listing landed: the list or the failure; ticks of snapshots no longer
  // listed are dropped.
  void applyListing(const LocalSnapshotListing& listing);
  void setSnapshots(std::vector<LocalSnapshot> snapshots);
  void setPurgeableBytes(std::optional<uint64_t> bytes);

  // The sheet's Delete permanently.
  void startDeletion() { session_.startDeletion(snapshots_, runner_); }

 signals:
  void availableChanged();
  void snapshotsChanged();
  void listErrorChanged();
  void purgeableBytesChanged();

 private:
  void setAvailable(bool available);
  void setListError(std::optional<std::string> error);

  std::shared_ptr<SnapshotCommandRunner> runner_;
  bool available_ = true;
  std::vector<LocalSnapshot> snapshots_;
  std::optional<std::string> listError_;
  std::optional<uint64_t> purgeableBytes_ = 0;  // Linux counts nothing as purgeable
  SnapshotReviewSession session_;
};

}  // namespace bm
