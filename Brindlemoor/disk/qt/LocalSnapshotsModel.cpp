#include "disk/qt/LocalSnapshotsModel.h"

#include <QPointer>

#include "disk/SnapperRunner.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/WorkerPool.h"

namespace bm {

LocalSnapshotsModel::LocalSnapshotsModel(std::shared_ptr<SnapshotCommandRunner> runner, WorkCenter* workCenter,
                                         QObject* parent)
    : QObject(parent), runner_(runner ? std::move(runner) : std::make_shared<SnapperRunner>()), session_(workCenter) {
  available_ = runner_->isAvailable();
  session_.onChanged = [this](const std::vector<LocalSnapshot>& remaining) { setSnapshots(remaining); };
}

void LocalSnapshotsModel::setAvailable(bool available) {
  if (available == available_) return;
  available_ = available;
  emit availableChanged();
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

void LocalSnapshotsModel::applyListing(const LocalSnapshotListing& listing) {
  switch (listing.kind) {
    case LocalSnapshotListing::Kind::unavailable:
      setAvailable(false);
      setListError(std::nullopt);
      setSnapshots({});
      return;
    case LocalSnapshotListing::Kind::failed:
      setAvailable(true);
      setListError(listing.message);
      setSnapshots({});
      return;
    case LocalSnapshotListing::Kind::listed:
      setAvailable(true);
      setListError(std::nullopt);
      setSnapshots(listing.snapshots);
      return;
  }
}

void LocalSnapshotsModel::refresh() {
  if (!runner_->isAvailable()) {
    applyListing(LocalSnapshotListing::unavailable());
    return;
  }
  QPointer<LocalSnapshotsModel> weak(this);
  std::shared_ptr<SnapshotCommandRunner> runner = runner_;
  WorkerPool::shared().submit([weak, runner] {
    LocalSnapshotListing listing = LocalSnapshots::list(*runner);
    postToMainThread(weak, [weak, listing = std::move(listing)] { weak->applyListing(listing); });
  });
}

}  // namespace bm
