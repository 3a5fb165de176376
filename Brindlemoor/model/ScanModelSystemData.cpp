#include "model/ScanModelSystemData.h"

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
  update();
  for (auto signal :
       {&ScanModel::storageChanged, &ScanModel::homeFootprintBytesChanged, &ScanModel::cloneFiguresPendingChanged,
        &ScanModel::lastHomeChanged, &ScanModel::hasScannedChanged, &ScanModel::wasTruncatedChanged})
    QObject::connect(&scan, signal, &source, update);
}

}  // namespace bm
