/*
 * Joins the System Data center's measurement and the scan's facts into one source, owning neither
 * and merging their change signals into one.
 */
#include "assistant/qt/SystemDataSource.h"

#include "disk/qt/SystemDataCenter.h"
#include "disk/qt/SystemDataScanSource.h"

namespace bm {

SystemDataCenterSource::SystemDataCenterSource(SystemDataCenter& center, SystemDataScanSource& scan, QObject* parent)
    : SystemDataSource(parent), center_(&center), scan_(&scan) {
  connect(&center, &SystemDataCenter::measurementChanged, this, &SystemDataSource::changed);
  connect(&scan, &SystemDataScanSource::scanFactsChanged, this, &SystemDataSource::changed);
}

std::optional<SystemDataBreakdown> SystemDataCenterSource::breakdown() const {
  // A QPointer reads null once its object is destroyed, so both are tested before the measurement
  // is touched.
  if (!center_ || !scan_ || !center_->measurement()) return std::nullopt;
  return center_->breakdown(scan_->scanFacts());
}

void SystemDataCenterSource::refreshIfStale(double maxAgeSeconds) {
  if (center_) center_->refreshIfStale(maxAgeSeconds);
}

}  // namespace bm
