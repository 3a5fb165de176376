#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <optional>

#include "disk/SystemDataBreakdown.h"

namespace bm {

class SystemDataCenter;
class SystemDataScanSource;

// What the Ask palette reads of System Data: the breakdown to show (none
// before a measurement) and a refresh when it is old. `changed` follows the
// measurement and the scan's facts.
class SystemDataSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual std::optional<SystemDataBreakdown> breakdown() const = 0;
  virtual void refreshIfStale(double maxAgeSeconds) = 0;

 signals:
  void changed();
};

// The System Data center's measurement over the home scan's facts.
class SystemDataCenterSource : public SystemDataSource {
  Q_OBJECT

 public:
  // Both outlive the source, or it shows nothing once one is gone.
  SystemDataCenterSource(SystemDataCenter& center, SystemDataScanSource& scan, QObject* parent = nullptr);

  std::optional<SystemDataBreakdown> breakdown() const override;
  void refreshIfStale(double maxAgeSeconds) override;

 private:
  QPointer<SystemDataCenter> center_;
  QPointer<SystemDataScanSource> scan_;
};

}  // namespace bm
