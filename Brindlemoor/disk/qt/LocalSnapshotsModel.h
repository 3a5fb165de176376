#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/LocalSnapshots.h"
#include "disk/qt/SnapshotReviewSession.h"

namespace bm {

// What the snapshots review sheet shows: which tool keeps snapshots of the
// system (snapper, Timeshift, or none), the last listing (newest first), its
// failure, and the deletion run. Listing runs on a worker.
class LocalSnapshotsModel : public QObject {
  Q_OBJECT

 public:
  // `runner` nullptr: snapper's. The deletions are jobs of `workCenter`;
  // listings and deletions run on `workers`.
  LocalSnapshotsModel(std::shared_ptr<SnapshotCommandRunner> runner, WorkCenter& workCenter,
                      const BMJob::Runner& workers, QObject* parent = nullptr);

  // snapper lists and deletes; Timeshift's snapshots are readable only by
  // root, so they are shown as managed there; none: no card, no sheet.
  enum class Tool { none, snapper, timeshift };
  Tool tool() const { return tool_; }
  // snapper is here with a configuration of the root file system.
  bool isAvailable() const { return tool_ == Tool::snapper; }
  // Whether the listing failed because snapper refuses this user.
  bool refused() const;
  const std::vector<LocalSnapshot>& snapshots() const { return snapshots_; }
  const std::optional<SnapperFailure>& listError() const { return listError_; }
  SnapshotReviewSession& session() { return session_; }
  const SnapshotReviewSession& session() const { return session_; }

  // Lists again on a worker; a newer listing drops the one before.
  void refresh();
  // A listing landed: the list or the failure; ticks of snapshots no longer
  // listed are dropped. `timeshift`: whether Timeshift is set up, read where
  // snapper has nothing to list.
  void applyListing(const LocalSnapshotListing& listing, bool timeshift = false);
  // Whether Timeshift is set up (blocking; run on a worker by refresh).
  std::function<bool()> timeshiftProbe;
  void setSnapshots(std::vector<LocalSnapshot> snapshots);

  // The sheet's Delete permanently.
  void startDeletion() { session_.startDeletion(snapshots_, runner_); }

 signals:
  void toolChanged();
  // A listing landed (after the values it changed were told).
  void listingApplied();
  void snapshotsChanged();
  void listErrorChanged();

 private:
  void setTool(Tool tool);
  void applyListingValues(const LocalSnapshotListing& listing, bool timeshift);
  void setListError(std::optional<SnapperFailure> error);

  std::shared_ptr<SnapshotCommandRunner> runner_;
  Tool tool_ = Tool::none;
  std::vector<LocalSnapshot> snapshots_;
  std::optional<SnapperFailure> listError_;
  SnapshotReviewSession session_;
  BMJob listing_;
};

}  // namespace bm
