#include "disk/qt/LocalSnapshotsModel.h"

#include <QPointer>

#include "disk/SnapperRunner.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/WorkerPool.h"

namespace bm {

LocalSnapshotsModel::LocalSnapshotsModel(std::shared_ptr<SnapshotCommandRunner> runner, WorkCenter& workCenter,
                                         QObject* parent)
    : QObject(parent), runner_(runner ? std::move(runner) : std::make_shared<SnapperRunner>()), session_(workCenter) {
  tool_ = runner_->isAvailable() ? Tool::snapper : Tool::none;
  timeshiftProbe = [] { return timeshiftInstalled(); };
  session_.onChanged = [this](const std::vector<LocalSnapshot>& remaining) { setSnapshots(remaining); };
}

void LocalSnapshotsModel::setTool(Tool tool) {
  if (tool == tool_) return;
  tool_ = tool;
  emit toolChanged();
}

bool LocalSnapshotsModel::refused() const {
  return listError_ && LocalSnapshots::isPermissionRefusal(*listError_);
}

void LocalSnapshotsModel::setListError(std::optional<std::string> error) {
  if (error == listError_) return;
  listError_ = std::move(error);
  emit listErrorChanged();
}

void LocalSnapshotsModel::setSnapshots(std::vector<LocalSnapshot> snapshots) {
  session_.retainListed(snapshots);
  if (snapshots == snapshots_) return;
  snapshots_ = std::move(snapshots);
  emit snapshotsChanged();
}

void LocalSnapshotsModel::setPurgeableBytes(std::optional<uint64_t> bytes) {
  if (bytes == purgeableBytes_) return;
  purgeableBytes_ = bytes;
  emit purgeableBytesChanged();
}

void LocalSnapshotsModel::applyListing(const LocalSnapshotListing& listing, bool timeshift) {
  applyListingValues(listing, timeshift);
  emit listingApplied();
}

void LocalSnapshotsModel::applyListingValues(const LocalSnapshotListing& listing, bool timeshift) {
  switch (listing.kind) {
    case LocalSnapshotListing::Kind::unavailable:
      setTool(timeshift ? Tool::timeshift : Tool::none);
      setListError(std::nullopt);
      setSnapshots({});
      return;
    case LocalSnapshotListing::Kind::failed:
      setTool(Tool::snapper);
      setListError(listing.message);
      setSnapshots({});
      return;
    case LocalSnapshotListing::Kind::listed:
      setTool(Tool::snapper);
      setListError(std::nullopt);
      setSnapshots(listing.snapshots);
      return;
  }
}

void LocalSnapshotsModel::refresh() {
  QPointer<LocalSnapshotsModel> weak(this);
  WorkerPool::shared().submit([weak, runner = runner_, timeshift = timeshiftProbe] {
    LocalSnapshotListing listing = LocalSnapshots::list(*runner);
    const bool managedElsewhere = listing.kind == LocalSnapshotListing::Kind::unavailable && timeshift && timeshift();
    postToMainThread(weak, [weak, listing = std::move(listing), managedElsewhere] {
      weak->applyListing(listing, managedElsewhere);
    });
  });
}

}  // namespace bm
