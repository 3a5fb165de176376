/*
 * Keeps the storage figures and announces changes through signals. The probed report and the
 * latest volume reading are stored apart, and each arrival of either rebuilds the published report
 * from both. The other setters pass their value straight to the notifying assignment.
 */
#include "model/HomeStorage.h"

#include "platform/qt/NotifyOnChange.h"

namespace bm {

void HomeStorage::setStorage(std::optional<StorageReport> report) {
  probed_ = std::move(report);
  // Stamped on arrival with the injected clock if there is one; publishStorage compares readings
  // against this time.
  probedAt_ = now_ ? now_() : Date::now();
  publishStorage();
}

void HomeStorage::setVolumeReading(const GrowthSample& reading) {
  reading_ = reading;
  publishStorage();
}

void HomeStorage::publishStorage() {
  // Starts from the untouched probe, so an overlaid reading never builds on an earlier one.
  // Without a probe, nothing is shown.
  std::optional<StorageReport> shown = probed_;
  // A reading taken before the report was read is older news.
  if (shown && reading_ && reading_->capacity != 0 && reading_->date >= probedAt_)
    shown = withVolumeSpace(std::move(*shown), reading_->capacity, reading_->available);
  assignNotifying(this, storage_, std::move(shown), &HomeStorage::storageChanged);
}

void HomeStorage::setHomeSizes(uint64_t bytes, std::optional<uint64_t> footprintBytes) {
  assignNotifying(this, homeBytes_, bytes, &HomeStorage::homeBytesChanged);
  // With no footprint this publishes 0, and the pending flag below tells that apart from a
  // measured 0.
  assignNotifying(this, homeFootprintBytes_, footprintBytes.value_or(0), &HomeStorage::homeFootprintBytesChanged);
  assignNotifying(this, cloneFiguresPending_, !footprintBytes, &HomeStorage::cloneFiguresPendingChanged);
}

void HomeStorage::setApplicationsBytes(std::optional<uint64_t> bytes) {
  assignNotifying(this, applicationsBytes_, bytes, &HomeStorage::applicationsBytesChanged);
}

void HomeStorage::setLastHome(std::optional<HomeMeasurement> measurement) {
  assignNotifying(this, lastHome_, std::move(measurement), &HomeStorage::lastHomeChanged);
}

void HomeStorage::setHoldsPreview(bool holds) {
  assignNotifying(this, holdsPreview_, holds, &HomeStorage::holdsPreviewChanged);
}

}  // namespace bm
