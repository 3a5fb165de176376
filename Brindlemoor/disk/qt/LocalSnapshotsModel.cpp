/*
 * Lists snapshots on a worker and holds the result for display. refresh() passes what it found to
 * applyListing(), which sets the tool, the error and the list by the listing's kind. The deletion
 * session reports what remains through onChanged into the same setSnapshots(), so both paths prune
 * ticks alike.
 */
#include "disk/qt/LocalSnapshotsModel.h"

#include "disk/SnapperRunner.h"

namespace bm {

LocalSnapshotsModel::LocalSnapshotsModel(std::shared_ptr<SnapshotCommandRunner> runner, WorkCenter& workCenter,
                                         const BMJob::Runner& workers, QObject* parent)
    : QObject(parent),
      runner_(runner ? std::move(runner) : std::make_shared<SnapperRunner>()),
      session_(workCenter, workers),
      listing_(this, workers) {
  // A first answer before any listing; Timeshift is looked for only in refresh().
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

void LocalSnapshotsModel::setListError(std::optional<SnapperFailure> error) {
  if (error == listError_) return;
  listError_ = std::move(error);
  emit listErrorChanged();
}

void LocalSnapshotsModel::setSnapshots(std::vector<LocalSnapshot> snapshots) {
  // Ticks are pruned before the signal, so listeners to snapshotsChanged find no tick for a
  // snapshot that has gone.
  session_.retainListed(snapshots);
  if (snapshots == snapshots_) return;
  snapshots_ = std::move(snapshots);
  emit snapshotsChanged();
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
      setListError(listing.failure);
      // A failed listing empties the list too, and with it the ticks, so nothing stale can be
      // chosen for deletion.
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
  using Listed = std::pair<LocalSnapshotListing, bool>;  // and whether Timeshift keeps them
  listing_.start<Listed>(
      [runner = runner_, timeshift = timeshiftProbe](const BMJob::Context& context) {
        LocalSnapshotListing listing = LocalSnapshots::list(*runner, context.stop());
        // The probe blocks, so it runs here on the worker, and only when snapper is unavailable.
        const bool managedElsewhere =
            listing.kind == LocalSnapshotListing::Kind::unavailable && timeshift && timeshift();
        return Listed{std::move(listing), managedElsewhere};
      },
      [this](BMJob::Result<Listed> result) {
        // A job that ends without a value leaves the previous listing in place.
        if (result.value) applyListing(result.value->first, result.value->second);
      });
}

}  // namespace bm
