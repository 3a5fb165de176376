/*
 * Carries figures both ways between the scan model and the System Data side. Scan facts are pushed
 * to the source as one whole snapshot, while sizes outside the home are pulled through callbacks
 * that ask the center anew at each call.
 */
#include "model/ScanModelSystemData.h"

#include "disk/qt/SystemDataCenter.h"
#include "disk/qt/SystemDataScanSource.h"
#include "model/ScanModel.h"

namespace bm {

SystemDataScanFacts systemDataScanFacts(const ScanModel& scan) {
  SystemDataScanFacts facts;
  facts.storage = scan.storage();
  facts.knownHomeFootprintBytes = scan.knownHomeFootprintBytes();
  facts.hasScanned = scan.hasScanned();
  facts.wasTruncated = scan.wasTruncated();
  return facts;
}

void followScanModel(const ScanModel& scan, SystemDataScanSource& source) {
  const auto update = [&scan, &source] { source.setScanFacts(systemDataScanFacts(scan)); };
  // Connecting delivers no present state, so the first snapshot is pushed by hand.
  update();
  // With the source as context object, Qt drops these connections when either end is destroyed,
  // and the captured references with them.
  for (auto signal :
       {&ScanModel::storageChanged, &ScanModel::homeFootprintBytesChanged, &ScanModel::cloneFiguresPendingChanged,
        &ScanModel::lastHomeChanged, &ScanModel::hasScannedChanged, &ScanModel::wasTruncatedChanged})
    QObject::connect(&scan, signal, &source, update);
}

void useSystemDataOutsideHome(ScanModel::Environment& env, const SystemDataCenter& center) {
  env.outsideHomeBytes = [&center] { return center.outsideHomeBytes(); };
  env.appsOutsideHomeBytes = [&center] { return center.applicationsBytes(); };
  env.systemInHomeBytes = [&center] { return center.systemInHomeBytes(); };
}

void followOutsideHome(ScanModel& scan, const SystemDataCenter& center) {
  QObject::connect(&center, &SystemDataCenter::measurementChanged, &scan, &ScanModel::noteOutsideHomeChanged);
}

}  // namespace bm
