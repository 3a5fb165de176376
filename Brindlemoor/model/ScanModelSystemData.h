#pragma once

#include "disk/SystemDataScanFacts.h"

namespace bm {

class ScanModel;
class SystemDataScanSource;

// What the System Data breakdown needs of the home scan: its storage report,
// the home and Applications sizes it knows (measured, else saved) and how
// its last scan ended.
SystemDataScanFacts systemDataScanFacts(const ScanModel& scan);

// Keeps `source` equal to the scan model's facts while both live; the System
// Data card and sheet (and the Ask palette) read the source.
void followScanModel(const ScanModel& scan, SystemDataScanSource& source);

}  // namespace bm
