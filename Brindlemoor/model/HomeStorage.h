#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

#include "disk/GrowthRecords.h"
#include "disk/StorageReport.h"
#include "model/HomeMeasurement.h"
#include "model/ScanModelTypes.h"

namespace bm {

// What the storage bar and the home summary show: the volume's report, the
// home folder's sizes from the last scan, the Applications size and the
// saved measurement of an earlier run. Part of ScanModel, which relays its
// signals.
//
// The report's free space is the newer of two looks at the volume: the
// report's own (taken after a scan or a move) and the current free-space
// reading every other view shows, so Today never holds a figure older than
// the tray's.
class HomeStorage : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::optional<bm::StorageReport> storage READ storage NOTIFY storageChanged)
  Q_PROPERTY(uint64_t homeBytes READ homeBytes NOTIFY homeBytesChanged)
  Q_PROPERTY(uint64_t homeFootprintBytes READ homeFootprintBytes NOTIFY homeFootprintBytesChanged)
  Q_PROPERTY(bool cloneFiguresPending READ cloneFiguresPending NOTIFY cloneFiguresPendingChanged)
  Q_PROPERTY(std::optional<uint64_t> applicationsBytes READ applicationsBytes NOTIFY applicationsBytesChanged)
  Q_PROPERTY(std::optional<bm::HomeMeasurement> lastHome READ lastHome NOTIFY lastHomeChanged)
  Q_PROPERTY(bool holdsPreview READ holdsPreview WRITE setHoldsPreview NOTIFY holdsPreviewChanged)

 public:
  explicit HomeStorage(std::function<Date()> now, QObject* parent = nullptr) : QObject(parent), now_(std::move(now)) {}

  const std::optional<StorageReport>& storage() const { return storage_; }
  uint64_t homeBytes() const { return homeBytes_; }
  uint64_t homeFootprintBytes() const { return homeFootprintBytes_; }
  // The last scan's tree is there and its clone figures are still being
  // read: the footprint is not measured yet (0).
  bool cloneFiguresPending() const { return cloneFiguresPending_; }
  const std::optional<uint64_t>& applicationsBytes() const { return applicationsBytes_; }
  const std::optional<HomeMeasurement>& lastHome() const { return lastHome_; }
  bool holdsPreview() const { return holdsPreview_; }

  // The volume's report, as just read.
  void setStorage(std::optional<StorageReport> report);
  // The current free-space reading.
  void setVolumeReading(const GrowthSample& reading);
  // The home folder's bytes and footprint (clones counted once); no
  // footprint while the clone figures are pending.
  void setHomeSizes(uint64_t bytes, std::optional<uint64_t> footprintBytes);
  void setApplicationsBytes(std::optional<uint64_t> bytes);
  void setLastHome(std::optional<HomeMeasurement> measurement);
  void setHoldsPreview(bool holds);

 signals:
  void storageChanged();
  void homeBytesChanged();
  void homeFootprintBytesChanged();
  void cloneFiguresPendingChanged();
  void applicationsBytesChanged();
  void lastHomeChanged();
  void holdsPreviewChanged();

 private:
  void publishStorage();

  std::function<Date()> now_;
  std::optional<StorageReport> probed_;
  Date probedAt_;
  std::optional<GrowthSample> reading_;
  std::optional<StorageReport> storage_;
  uint64_t homeBytes_ = 0;
  uint64_t homeFootprintBytes_ = 0;
  bool cloneFiguresPending_ = false;
  std::optional<uint64_t> applicationsBytes_;
  std::optional<HomeMeasurement> lastHome_;
  bool holdsPreview_ = false;
};

}  // namespace bm
