#include "screens/systemdata/SystemDataFollower.h"

#include "disk/qt/SystemDataCenter.h"
#include "disk/qt/SystemDataScanSource.h"

namespace bm {

SystemDataFollower::SystemDataFollower(SystemDataCenter* center, SystemDataScanSource* scan,
                                       std::function<void()> onChange, QObject* parent)
    : QObject(parent), center_(center), scan_(scan), onChange_(std::move(onChange)) {
  if (center) connect(center, &SystemDataCenter::measurementChanged, this, &SystemDataFollower::schedule);
  if (scan) connect(scan, &SystemDataScanSource::scanFactsChanged, this, &SystemDataFollower::schedule);
}

std::optional<SystemDataBreakdown> SystemDataFollower::breakdown() const {
  if (!center_ || !center_->measurement()) return std::nullopt;
  return center_->breakdown(scan_ ? scan_->scanFacts() : SystemDataScanFacts{});
}

// Asked at once: a request left for a later turn died with a view gone
// before it, and until then the center said it was idle with a view waiting.
void SystemDataFollower::askForFreshMeasurement() {
  if (center_) center_->refreshIfStale(SystemDataCenter::maxAgeSeconds);
}

void SystemDataFollower::schedule() {
  changeLater_.request();
}

}  // namespace bm
