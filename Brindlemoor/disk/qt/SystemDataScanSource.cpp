/*
 * Stores the scan facts and signals after an update that differs.
 */
#include "disk/qt/SystemDataScanSource.h"

namespace bm {

void SystemDataScanSource::setScanFacts(SystemDataScanFacts facts) {
  if (facts == facts_) return;
  facts_ = std::move(facts);
  emit scanFactsChanged();
}

}  // namespace bm
